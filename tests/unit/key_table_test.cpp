/*
 * Checks the table that ties one physical key to its codes in several schemes: HID usage, evdev,
 * X11 keysym, Windows virtual key, Qt key and logical key id. The first test walks the rows and
 * sends each code back through its lookup, the next compares the table with a full keyboard's key
 * codes, and the known keys pin actual values. The remaining tests settle which row wins when a
 * code is shared and that unknown codes find nothing.
 */
#include "plugins/hotkey/key_table.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>

using namespace pictarra::plugins;

namespace {

// The lookups are compared by address, so they must return pointers into the very storage
// keyTable() exposes, not copies. Usage, evdev code, keysym and logical id must each be unique
// among the rows that have one.
TEST(KeyTable, EveryRowIsFoundAgainByItsOwnCodes)
{
    std::set<std::uint32_t> usages;
    std::set<int> evdevCodes;
    std::set<std::uint32_t> keysyms;
    std::set<std::uint64_t> logicalIds;
    for (const KeyInfo &key : keyTable()) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(key.usage >> 16, 7u) << "keyboard usage page";
        EXPECT_TRUE(usages.insert(key.usage).second) << "duplicate usage";
        EXPECT_EQ(keyByUsage(key.usage), &key);
        EXPECT_NE(std::string(key.name), "");

        // A negative evdev code means the key has none; in the columns below, 0 plays that part.
        // Such rows are skipped, as several of them may share the marker.
        if (key.evdev >= 0) {
            EXPECT_TRUE(evdevCodes.insert(key.evdev).second) << "duplicate evdev code";
            EXPECT_EQ(keyByEvdev(key.evdev), &key);
            // X11 keycodes are evdev codes shifted by 8: KEY_X is 45 and arrives as 53.
            EXPECT_EQ(keyByX11Keycode(key.evdev + 8), &key);
        }
        if (key.keysym != 0) {
            EXPECT_TRUE(keysyms.insert(key.keysym).second) << "duplicate keysym";
            EXPECT_EQ(keyByKeysym(key.keysym), &key);
        }
        if (key.logicalKeyId != 0) {
            EXPECT_TRUE(logicalIds.insert(key.logicalKeyId).second) << "duplicate logical id";
            EXPECT_EQ(keyByLogicalKeyId(key.logicalKeyId), &key);
        }
        // Qt keys and VK codes are shared by some rows; a lookup must still land on a row
        // carrying the same code, and the first such row.
        if (key.qtKey != 0) {
            const KeyInfo *found = keyByQtKey(key.qtKey);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->qtKey, key.qtKey);
            // Testing this for each row pins the first one: at the first row with a given code,
            // the match can be no later and must carry the same code, so it is that row itself.
            EXPECT_LE(found, &key);
        }
        if (key.windowsVk != 0) {
            const KeyInfo *found = keyByWindowsVk(key.windowsVk);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->windowsVk, key.windowsVk);
            EXPECT_LE(found, &key);
        }
    }
}

TEST(KeyTable, CoversAFullPcKeyboard)
{
    // Every key code a standard 105-key board sends through the kernel, F13-F24 included.
    std::vector<int> expected = {
        KEY_ESC,        KEY_BACKSPACE,  KEY_TAB,       KEY_ENTER,      KEY_SPACE,     KEY_CAPSLOCK,
        KEY_SYSRQ,      KEY_SCROLLLOCK, KEY_PAUSE,     KEY_INSERT,     KEY_HOME,      KEY_PAGEUP,
        KEY_DELETE,     KEY_END,        KEY_PAGEDOWN,  KEY_LEFT,       KEY_RIGHT,     KEY_UP,
        KEY_DOWN,       KEY_NUMLOCK,    KEY_KPSLASH,   KEY_KPASTERISK, KEY_KPMINUS,   KEY_KPPLUS,
        KEY_KPENTER,    KEY_KPDOT,      KEY_102ND,     KEY_COMPOSE,    KEY_LEFTCTRL,  KEY_RIGHTCTRL,
        KEY_LEFTSHIFT,  KEY_RIGHTSHIFT, KEY_LEFTALT,   KEY_RIGHTALT,   KEY_LEFTMETA,  KEY_RIGHTMETA,
        KEY_MINUS,      KEY_EQUAL,      KEY_LEFTBRACE, KEY_RIGHTBRACE, KEY_BACKSLASH, KEY_SEMICOLON,
        KEY_APOSTROPHE, KEY_GRAVE,      KEY_COMMA,     KEY_DOT,        KEY_SLASH
    };
    // The kernel numbers the top row as it lies on the keyboard, 1 to 9 and then 0, so KEY_0 ends
    // the range.
    for (int code = KEY_1; code <= KEY_0; ++code)
        expected.push_back(code);
    // Keypad digits, like the letters below, follow the physical rows with other keys in between,
    // so a loop from KP0 to KP9 would not work.
    for (int code : { KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7,
                      KEY_KP8, KEY_KP9 })
        expected.push_back(code);
    for (int code = KEY_F1; code <= KEY_F10; ++code)
        expected.push_back(code);
    // F11 and F12 do not follow F10 in the kernel's numbering, hence three steps for the function
    // keys.
    expected.insert(expected.end(), { KEY_F11, KEY_F12 });
    for (int code = KEY_F13; code <= KEY_F24; ++code)
        expected.push_back(code);
    for (int code : { KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                      KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                      KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M })
        expected.push_back(code);

    for (int code : expected)
        EXPECT_NE(keyByEvdev(code), nullptr) << "evdev " << code;
    // Catches surplus rows, which the loop above cannot see. The list holds 117 codes, so the
    // table must have 118 rows; a new key has to be added in both places.
    EXPECT_EQ(keyTable().size(), expected.size() + 1) << "plus Non-US #, which has no evdev code";
}

// One key's expected codes, written out by hand so that a wrong value in the table cannot confirm
// itself.
struct KnownKey
{
    const char *what;
    std::uint32_t usage;
    int evdev;
    std::uint32_t keysym;
    int windowsVk;
    std::uint64_t logicalKeyId;
};

class KnownKeys : public ::testing::TestWithParam<KnownKey>
{
};

// Looking up by usage alone is enough here, because the first test already proves that the other
// unique codes lead back to the same row.
TEST_P(KnownKeys, AgreeInEveryScheme)
{
    const KnownKey &k = GetParam();
    const KeyInfo *byUsage = keyByUsage(k.usage);
    ASSERT_NE(byUsage, nullptr);
    EXPECT_EQ(byUsage->evdev, k.evdev);
    EXPECT_EQ(byUsage->keysym, k.keysym);
    EXPECT_EQ(byUsage->windowsVk, k.windowsVk);
    EXPECT_EQ(byUsage->logicalKeyId, k.logicalKeyId);
}

// F1 and F24 bracket the function keys: keysym, virtual key and logical id each rise by 23 between
// them, as in 0x70 to 0x87. A logical id of 0 means the row has none.
INSTANTIATE_TEST_SUITE_P(
    KeyTable, KnownKeys,
    ::testing::Values(KnownKey { "X", 458779, KEY_X, 0x78, 0x58, 0x78 },
                      KnownKey { "S", 0x00070016, KEY_S, 0x73, 0x53, 0x73 },
                      KnownKey { "5", 0x00070022, KEY_5, 0x35, 0x35, 0x35 },
                      KnownKey { "Space", 0x0007002C, KEY_SPACE, 0x20, 0x20, 0x20 },
                      KnownKey { "F1", 0x0007003A, KEY_F1, 0xFFBE, 0x70, 0x00100000801 },
                      KnownKey { "F24", 0x00070073, KEY_F24, 0xFFD5, 0x87, 0x00100000818 },
                      KnownKey { "Print", 0x00070046, KEY_SYSRQ, 0xFF61, 0x2C, 0 },
                      KnownKey { "KP5", 0x0007005D, KEY_KP5, 0xFFB5, 0x65, 0 },
                      KnownKey { "KPEnter", 0x00070058, KEY_KPENTER, 0xFF8D, 0x0D, 0 },
                      KnownKey { "RMeta", 0x000700E7, KEY_RIGHTMETA, 0xFFEC, 0x5C, 0 },
                      KnownKey { "Menu", 0x00070065, KEY_COMPOSE, 0xFF67, 0x5D, 0 }),
    [](const auto &info) { return std::string(info.param.what); });

// The two keypad keysyms at the end are aliases: the keypad 5 row itself stores 0xFFB5, so
// keyByKeysym() must know more than the table's keysym column.
TEST(KeyTable, SharedCodesResolveToTheMainKey)
{
    // The kernel's Enter, not keypad Enter, for VK_RETURN; left-hand modifiers for Qt's
    // side-less modifier keys; the top-row digit for Qt's digit key.
    EXPECT_EQ(keyByWindowsVk(0x0D)->usage, 0x00070028u);
    EXPECT_EQ(keyByQtKey(Qt::Key_Control)->usage, 0x000700E0u);
    EXPECT_EQ(keyByQtKey(Qt::Key_5)->usage, 0x00070022u);
    // Keypad keysyms X sends while Num Lock is off name the same physical keys.
    EXPECT_EQ(keyByKeysym(0xFF9D)->usage, 0x0007005Du); // KP_Begin is keypad 5
    EXPECT_EQ(keyByKeysym(0xFF9F)->usage, 0x00070063u); // KP_Delete is keypad .
}

// The markers for "no code" must not match the rows that carry them: a plain search for evdev -1
// or logical id 0 could otherwise return a key that merely lacks that code.
TEST(KeyTable, UnknownCodesFindNothing)
{
    EXPECT_EQ(keyByUsage(0x00070000), nullptr);
    EXPECT_EQ(keyByUsage(0x000C00E9), nullptr); // a consumer-page usage
    EXPECT_EQ(keyByEvdev(-1), nullptr);
    EXPECT_EQ(keyByX11Keycode(0), nullptr);
    EXPECT_EQ(keyByKeysym(0), nullptr);
    EXPECT_EQ(keyByQtKey(0), nullptr);
    EXPECT_EQ(keyByWindowsVk(0), nullptr);
    EXPECT_EQ(keyByLogicalKeyId(0), nullptr);
    EXPECT_EQ(keyByLogicalKeyId(0x00100000819), nullptr); // one past F24
}

} // namespace
