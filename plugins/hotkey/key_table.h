#pragma once

#include <cstdint>
#include <span>

namespace pictarra::plugins {

// One key of a full PC keyboard, with its code in every key-numbering scheme the program meets:
// the USB HID usage stored in settings, the kernel's evdev code (X keycode = evdev + 8), the
// unshifted X keysym, Qt's key, the Windows virtual-key code and the id older settings stored.
//
// Fn is not in the table: keyboards handle it in firmware and it has no keyboard-page usage,
// evdev key or keysym that could ever reach us.
//
// Some codes are shared between rows in the schemes that do not tell those keys apart
// (left/right modifiers and keypad keys share Qt keys; keypad Enter shares VK_RETURN). A lookup
// by such a code gives the first row: the main-block key, the left-hand modifier.
struct KeyInfo
{
    std::uint32_t usage; // 0x00070000 | HID usage id
    int evdev; // Linux evdev code (X keycode = evdev + 8); -1 = none
    std::uint32_t keysym; // X keysym (unshifted); 0 = none
    int qtKey; // Qt::Key; 0 = none
    int windowsVk; // Windows virtual-key code; 0 = none
    const char *name; // display name of the key ("A", "F9", "Left Shift", "Num 5", ...)
    std::uint64_t logicalKeyId; // id older settings stored for this key's logical key; 0 = none
};

std::span<const KeyInfo> keyTable();

// Each gives nullptr when no row has the code.
const KeyInfo *keyByUsage(std::uint32_t usage);
const KeyInfo *keyByEvdev(int evdev);
const KeyInfo *keyByX11Keycode(int keycode);
// Besides each row's own keysym this knows the keysyms X reports for keypad keys while Num Lock
// is off (KP_Home, KP_End, ...), which belong to the same physical keys.
const KeyInfo *keyByKeysym(std::uint32_t keysym);
const KeyInfo *keyByQtKey(int qtKey);
const KeyInfo *keyByWindowsVk(int vk);
const KeyInfo *keyByLogicalKeyId(std::uint64_t id);

} // namespace pictarra::plugins
