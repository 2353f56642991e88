/*
 * Translates key codes between numbering systems: a row of the static table holds one key's codes,
 * and a lookup by one code leads to the row with the others. The hash indexes over the table are
 * built together on the first lookup and only read afterwards. They store pointers into the table,
 * so results stay valid for the life of the program and callers own nothing. A code that has no
 * row gives nullptr. Row order matters, because the first row wins where several share a code.
 */
#include "plugins/hotkey/key_table.h"

#include <QtCore/qnamespace.h>

#include <unordered_map>
#include <utility>

namespace pictarra::plugins {

namespace {

// Columns: HID usage, evdev, keysym, Qt key, Windows VK, name, logical key id.
// Non-US # has no evdev code of its own: the kernel reports it as KEY_BACKSLASH, so X keycodes
// reach the backslash row.
constexpr KeyInfo kKeys[] = {
    { 0x00070004, 30, 0x61, Qt::Key_A, 0x41, "A", 0x61 },
    { 0x00070005, 48, 0x62, Qt::Key_B, 0x42, "B", 0x62 },
    { 0x00070006, 46, 0x63, Qt::Key_C, 0x43, "C", 0x63 },
    { 0x00070007, 32, 0x64, Qt::Key_D, 0x44, "D", 0x64 },
    { 0x00070008, 18, 0x65, Qt::Key_E, 0x45, "E", 0x65 },
    { 0x00070009, 33, 0x66, Qt::Key_F, 0x46, "F", 0x66 },
    { 0x0007000A, 34, 0x67, Qt::Key_G, 0x47, "G", 0x67 },
    { 0x0007000B, 35, 0x68, Qt::Key_H, 0x48, "H", 0x68 },
    { 0x0007000C, 23, 0x69, Qt::Key_I, 0x49, "I", 0x69 },
    { 0x0007000D, 36, 0x6A, Qt::Key_J, 0x4A, "J", 0x6A },
    { 0x0007000E, 37, 0x6B, Qt::Key_K, 0x4B, "K", 0x6B },
    { 0x0007000F, 38, 0x6C, Qt::Key_L, 0x4C, "L", 0x6C },
    { 0x00070010, 50, 0x6D, Qt::Key_M, 0x4D, "M", 0x6D },
    { 0x00070011, 49, 0x6E, Qt::Key_N, 0x4E, "N", 0x6E },
    { 0x00070012, 24, 0x6F, Qt::Key_O, 0x4F, "O", 0x6F },
    { 0x00070013, 25, 0x70, Qt::Key_P, 0x50, "P", 0x70 },
    { 0x00070014, 16, 0x71, Qt::Key_Q, 0x51, "Q", 0x71 },
    { 0x00070015, 19, 0x72, Qt::Key_R, 0x52, "R", 0x72 },
    { 0x00070016, 31, 0x73, Qt::Key_S, 0x53, "S", 0x73 },
    { 0x00070017, 20, 0x74, Qt::Key_T, 0x54, "T", 0x74 },
    { 0x00070018, 22, 0x75, Qt::Key_U, 0x55, "U", 0x75 },
    { 0x00070019, 47, 0x76, Qt::Key_V, 0x56, "V", 0x76 },
    { 0x0007001A, 17, 0x77, Qt::Key_W, 0x57, "W", 0x77 },
    { 0x0007001B, 45, 0x78, Qt::Key_X, 0x58, "X", 0x78 },
    { 0x0007001C, 21, 0x79, Qt::Key_Y, 0x59, "Y", 0x79 },
    { 0x0007001D, 44, 0x7A, Qt::Key_Z, 0x5A, "Z", 0x7A },
    { 0x0007001E, 2, 0x31, Qt::Key_1, 0x31, "1", 0x31 },
    { 0x0007001F, 3, 0x32, Qt::Key_2, 0x32, "2", 0x32 },
    { 0x00070020, 4, 0x33, Qt::Key_3, 0x33, "3", 0x33 },
    { 0x00070021, 5, 0x34, Qt::Key_4, 0x34, "4", 0x34 },
    { 0x00070022, 6, 0x35, Qt::Key_5, 0x35, "5", 0x35 },
    { 0x00070023, 7, 0x36, Qt::Key_6, 0x36, "6", 0x36 },
    { 0x00070024, 8, 0x37, Qt::Key_7, 0x37, "7", 0x37 },
    { 0x00070025, 9, 0x38, Qt::Key_8, 0x38, "8", 0x38 },
    { 0x00070026, 10, 0x39, Qt::Key_9, 0x39, "9", 0x39 },
    { 0x00070027, 11, 0x30, Qt::Key_0, 0x30, "0", 0x30 },
    { 0x00070028, 28, 0xFF0D, Qt::Key_Return, 0x0D, "Enter", 0 },
    { 0x00070029, 1, 0xFF1B, Qt::Key_Escape, 0x1B, "Esc", 0 },
    { 0x0007002A, 14, 0xFF08, Qt::Key_Backspace, 0x08, "Backspace", 0 },
    { 0x0007002B, 15, 0xFF09, Qt::Key_Tab, 0x09, "Tab", 0 },
    { 0x0007002C, 57, 0x20, Qt::Key_Space, 0x20, "Space", 0x20 },
    { 0x0007002D, 12, 0x2D, Qt::Key_Minus, 0xBD, "-", 0x2D },
    { 0x0007002E, 13, 0x3D, Qt::Key_Equal, 0xBB, "=", 0x3D },
    { 0x0007002F, 26, 0x5B, Qt::Key_BracketLeft, 0xDB, "[", 0x5B },
    { 0x00070030, 27, 0x5D, Qt::Key_BracketRight, 0xDD, "]", 0x5D },
    { 0x00070031, 43, 0x5C, Qt::Key_Backslash, 0xDC, "\\", 0x5C },
    { 0x00070032, -1, 0x23, Qt::Key_NumberSign, 0, "#", 0 },
    { 0x00070033, 39, 0x3B, Qt::Key_Semicolon, 0xBA, ";", 0x3B },
    { 0x00070034, 40, 0x27, Qt::Key_Apostrophe, 0xDE, "'", 0x27 },
    { 0x00070035, 41, 0x60, Qt::Key_QuoteLeft, 0xC0, "`", 0x60 },
    { 0x00070036, 51, 0x2C, Qt::Key_Comma, 0xBC, ",", 0x2C },
    { 0x00070037, 52, 0x2E, Qt::Key_Period, 0xBE, ".", 0x2E },
    { 0x00070038, 53, 0x2F, Qt::Key_Slash, 0xBF, "/", 0x2F },
    { 0x00070039, 58, 0xFFE5, Qt::Key_CapsLock, 0x14, "Caps Lock", 0 },
    { 0x0007003A, 59, 0xFFBE, Qt::Key_F1, 0x70, "F1", 0x100000801 },
    { 0x0007003B, 60, 0xFFBF, Qt::Key_F2, 0x71, "F2", 0x100000802 },
    { 0x0007003C, 61, 0xFFC0, Qt::Key_F3, 0x72, "F3", 0x100000803 },
    { 0x0007003D, 62, 0xFFC1, Qt::Key_F4, 0x73, "F4", 0x100000804 },
    { 0x0007003E, 63, 0xFFC2, Qt::Key_F5, 0x74, "F5", 0x100000805 },
    { 0x0007003F, 64, 0xFFC3, Qt::Key_F6, 0x75, "F6", 0x100000806 },
    { 0x00070040, 65, 0xFFC4, Qt::Key_F7, 0x76, "F7", 0x100000807 },
    { 0x00070041, 66, 0xFFC5, Qt::Key_F8, 0x77, "F8", 0x100000808 },
    { 0x00070042, 67, 0xFFC6, Qt::Key_F9, 0x78, "F9", 0x100000809 },
    { 0x00070043, 68, 0xFFC7, Qt::Key_F10, 0x79, "F10", 0x10000080A },
    { 0x00070044, 87, 0xFFC8, Qt::Key_F11, 0x7A, "F11", 0x10000080B },
    { 0x00070045, 88, 0xFFC9, Qt::Key_F12, 0x7B, "F12", 0x10000080C },
    { 0x00070046, 99, 0xFF61, Qt::Key_Print, 0x2C, "PrtSc", 0 },
    { 0x00070047, 70, 0xFF14, Qt::Key_ScrollLock, 0x91, "ScrLk", 0 },
    { 0x00070048, 119, 0xFF13, Qt::Key_Pause, 0x13, "Pause", 0 },
    { 0x00070049, 110, 0xFF63, Qt::Key_Insert, 0x2D, "Insert", 0 },
    { 0x0007004A, 102, 0xFF50, Qt::Key_Home, 0x24, "Home", 0 },
    { 0x0007004B, 104, 0xFF55, Qt::Key_PageUp, 0x21, "PgUp", 0 },
    { 0x0007004C, 111, 0xFFFF, Qt::Key_Delete, 0x2E, "Delete", 0 },
    { 0x0007004D, 107, 0xFF57, Qt::Key_End, 0x23, "End", 0 },
    { 0x0007004E, 109, 0xFF56, Qt::Key_PageDown, 0x22, "PgDn", 0 },
    { 0x0007004F, 106, 0xFF53, Qt::Key_Right, 0x27, "Right", 0 },
    { 0x00070050, 105, 0xFF51, Qt::Key_Left, 0x25, "Left", 0 },
    { 0x00070051, 108, 0xFF54, Qt::Key_Down, 0x28, "Down", 0 },
    { 0x00070052, 103, 0xFF52, Qt::Key_Up, 0x26, "Up", 0 },
    { 0x00070053, 69, 0xFF7F, Qt::Key_NumLock, 0x90, "NumLk", 0 },
    { 0x00070054, 98, 0xFFAF, Qt::Key_Slash, 0x6F, "Num /", 0 },
    { 0x00070055, 55, 0xFFAA, Qt::Key_Asterisk, 0x6A, "Num *", 0 },
    { 0x00070056, 74, 0xFFAD, Qt::Key_Minus, 0x6D, "Num -", 0 },
    { 0x00070057, 78, 0xFFAB, Qt::Key_Plus, 0x6B, "Num +", 0 },
    { 0x00070058, 96, 0xFF8D, Qt::Key_Enter, 0x0D, "Num Enter", 0 },
    { 0x00070059, 79, 0xFFB1, Qt::Key_1, 0x61, "Num 1", 0 },
    { 0x0007005A, 80, 0xFFB2, Qt::Key_2, 0x62, "Num 2", 0 },
    { 0x0007005B, 81, 0xFFB3, Qt::Key_3, 0x63, "Num 3", 0 },
    { 0x0007005C, 75, 0xFFB4, Qt::Key_4, 0x64, "Num 4", 0 },
    { 0x0007005D, 76, 0xFFB5, Qt::Key_5, 0x65, "Num 5", 0 },
    { 0x0007005E, 77, 0xFFB6, Qt::Key_6, 0x66, "Num 6", 0 },
    { 0x0007005F, 71, 0xFFB7, Qt::Key_7, 0x67, "Num 7", 0 },
    { 0x00070060, 72, 0xFFB8, Qt::Key_8, 0x68, "Num 8", 0 },
    { 0x00070061, 73, 0xFFB9, Qt::Key_9, 0x69, "Num 9", 0 },
    { 0x00070062, 82, 0xFFB0, Qt::Key_0, 0x60, "Num 0", 0 },
    { 0x00070063, 83, 0xFFAE, Qt::Key_Period, 0x6E, "Num .", 0 },
    { 0x00070064, 86, 0x3C, Qt::Key_Less, 0xE2, "<", 0 },
    { 0x00070065, 127, 0xFF67, Qt::Key_Menu, 0x5D, "Menu", 0 },
    { 0x00070068, 183, 0xFFCA, Qt::Key_F13, 0x7C, "F13", 0x10000080D },
    { 0x00070069, 184, 0xFFCB, Qt::Key_F14, 0x7D, "F14", 0x10000080E },
    { 0x0007006A, 185, 0xFFCC, Qt::Key_F15, 0x7E, "F15", 0x10000080F },
    { 0x0007006B, 186, 0xFFCD, Qt::Key_F16, 0x7F, "F16", 0x100000810 },
    { 0x0007006C, 187, 0xFFCE, Qt::Key_F17, 0x80, "F17", 0x100000811 },
    { 0x0007006D, 188, 0xFFCF, Qt::Key_F18, 0x81, "F18", 0x100000812 },
    { 0x0007006E, 189, 0xFFD0, Qt::Key_F19, 0x82, "F19", 0x100000813 },
    { 0x0007006F, 190, 0xFFD1, Qt::Key_F20, 0x83, "F20", 0x100000814 },
    { 0x00070070, 191, 0xFFD2, Qt::Key_F21, 0x84, "F21", 0x100000815 },
    { 0x00070071, 192, 0xFFD3, Qt::Key_F22, 0x85, "F22", 0x100000816 },
    { 0x00070072, 193, 0xFFD4, Qt::Key_F23, 0x86, "F23", 0x100000817 },
    { 0x00070073, 194, 0xFFD5, Qt::Key_F24, 0x87, "F24", 0x100000818 },
    { 0x000700E0, 29, 0xFFE3, Qt::Key_Control, 0xA2, "Left Ctrl", 0 },
    { 0x000700E1, 42, 0xFFE1, Qt::Key_Shift, 0xA0, "Left Shift", 0 },
    { 0x000700E2, 56, 0xFFE9, Qt::Key_Alt, 0xA4, "Left Alt", 0 },
    { 0x000700E3, 125, 0xFFEB, Qt::Key_Meta, 0x5B, "Left Win", 0 },
    { 0x000700E4, 97, 0xFFE4, Qt::Key_Control, 0xA3, "Right Ctrl", 0 },
    { 0x000700E5, 54, 0xFFE2, Qt::Key_Shift, 0xA1, "Right Shift", 0 },
    { 0x000700E6, 100, 0xFFEA, Qt::Key_Alt, 0xA5, "Right Alt", 0 },
    { 0x000700E7, 126, 0xFFEC, Qt::Key_Meta, 0x5C, "Right Win", 0 },
};

// Keypad keysyms X reports while Num Lock is off, and the keypad usage id each belongs to.
constexpr std::pair<std::uint32_t, std::uint32_t> kKeypadAliases[] = {
    { 0xFF9C, 0x00070059 }, // KP_End
    { 0xFF99, 0x0007005A }, // KP_Down
    { 0xFF9B, 0x0007005B }, // KP_Next
    { 0xFF96, 0x0007005C }, // KP_Left
    { 0xFF9D, 0x0007005D }, // KP_Begin
    { 0xFF98, 0x0007005E }, // KP_Right
    { 0xFF95, 0x0007005F }, // KP_Home
    { 0xFF97, 0x00070060 }, // KP_Up
    { 0xFF9A, 0x00070061 }, // KP_Prior
    { 0xFF9E, 0x00070062 }, // KP_Insert
    { 0xFF9F, 0x00070063 }, // KP_Delete
};

// Values point into kKeys rather than hold copies, so one row can be reached through several
// indexes and under several codes.
template<typename Code> using Index = std::unordered_map<Code, const KeyInfo *>;

// One index per searchable column. The name column has none, so finding a key by its name means
// walking the table.
struct Indexes
{
    Index<std::uint32_t> usage;
    Index<int> evdev;
    Index<std::uint32_t> keysym;
    Index<int> qtKey;
    Index<int> windowsVk;
    Index<std::uint64_t> logicalKeyId;

    // Fills the indexes row by row, then adds the keypad aliases, which depend on the finished
    // usage index. The loop variable has to be a reference: the address of a copy would dangle
    // after each pass.
    Indexes()
    {
        // emplace keeps the first row for a shared code, which is the one callers want.
        for (const KeyInfo &key : kKeys) {
            usage.emplace(key.usage, &key);
            // -1 marks a key without an evdev code. Indexing it would make X keycode 7, which
            // becomes -1 after the offset is taken off, find the non-US # row.
            if (key.evdev >= 0)
                evdev.emplace(key.evdev, &key);
            if (key.keysym != 0)
                keysym.emplace(key.keysym, &key);
            // Sharing is common in this column: Qt::Key_1 stands in both the "1" and the "Num 1"
            // row and resolves to "1". Likewise Qt::Key_Control resolves to "Left Ctrl". Moving
            // the keypad or right-hand rows up would change these answers.
            if (key.qtKey != 0)
                qtKey.emplace(key.qtKey, &key);
            // Zero means the key has no code here, as for non-US #. 0x0D is shared by "Enter" and
            // "Num Enter" and resolves to "Enter".
            if (key.windowsVk != 0)
                windowsVk.emplace(key.windowsVk, &key);
            // Many rows carry 0 for no id, among them the keypad and the modifiers. Without this
            // test a lookup of 0 would return "Enter", the first such row.
            if (key.logicalKeyId != 0)
                logicalKeyId.emplace(key.logicalKeyId, &key);
        }
        // Gives a keypad key a second keysym: 0xFF95 leads to the "Num 7" row just as 0xFFB7 does,
        // while 0xFF50 remains the separate Home key. at() throws if an alias names a usage that
        // has no row, so removing a keypad row means removing its alias too.
        for (const auto &[sym, keyUsage] : kKeypadAliases)
            keysym.emplace(sym, usage.at(keyUsage));
    }
};

// The function-local static is built once, on the first call, and C++ makes that initialisation
// thread-safe. If the constructor throws, the next call tries again.
const Indexes &indexes()
{
    static const Indexes built;
    return built;
}

// Both parameters deduce Code, so the caller's argument type must match the index's key type
// exactly. Searching with find() leaves the index untouched when the code is unknown.
template<typename Code> const KeyInfo *find(const Index<Code> &index, Code code)
{
    const auto it = index.find(code);
    return it == index.end() ? nullptr : it->second;
}

} // namespace

// A view of the static array, not a copy, in table order. That order is ascending by usage, with
// gaps such as the one between 0x00070065 and 0x00070068.
std::span<const KeyInfo> keyTable()
{
    return kKeys;
}

// Expects the full usage including the page in the upper 16 bits: 0x00070004 finds "A", a bare
// 0x04 finds nothing.
const KeyInfo *keyByUsage(std::uint32_t usage)
{
    return find(indexes().usage, usage);
}

// Takes the kernel's code without the X offset, so 30 finds "A".
const KeyInfo *keyByEvdev(int evdev)
{
    return find(indexes().evdev, evdev);
}

// X keycodes on evdev systems are the kernel's codes plus 8: keycode 38 becomes 30 and finds "A".
// Keycodes below 8 turn negative and give nullptr, since no negative code is indexed.
const KeyInfo *keyByX11Keycode(int keycode)
{
    return keyByEvdev(keycode - 8);
}

// Letters are listed by their lower-case keysym only: 0x61 finds "A", while 0x41, the capital,
// gives nullptr. A caller holding a shifted keysym has to reduce it to the unshifted one first.
const KeyInfo *keyByKeysym(std::uint32_t keysym)
{
    return find(indexes().keysym, keysym);
}

// A Qt key does not tell the keypad from the main block, so the main row is returned where both
// exist. Qt::Key_Plus is found only as "Num +", because the main key is listed as Qt::Key_Equal.
const KeyInfo *keyByQtKey(int qtKey)
{
    return find(indexes().qtKey, qtKey);
}

// Modifiers are listed by their sided codes, such as 0xA0 for "Left Shift" and 0xA1 for "Right
// Shift"; the generic 0x10 for Shift gives nullptr.
const KeyInfo *keyByWindowsVk(int vk)
{
    return find(indexes().windowsVk, vk);
}

// Needs 64 bits: the function keys' ids, such as 0x100000801 for F1, do not fit in 32. Keys listed
// with id 0 cannot be reached this way.
const KeyInfo *keyByLogicalKeyId(std::uint64_t id)
{
    return find(indexes().logicalKeyId, id);
}

} // namespace pictarra::plugins
