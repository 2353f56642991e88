// The global shortcut and its availability probe against a real X server and window manager:
// grabs held by another client, every Caps Lock / Num Lock variant, presses through XTest while
// another program's window has the focus.
#include "plugins/hotkey/x11_global_hotkey.h"
#include "plugins/hotkey/x11_hotkey_probe.h"
#include "plugins/x11/xcb_util.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <stdexcept>

using pictarra::e2e::waitUntil;
using pictarra::e2e::XDisplay;
using pictarra::plugins::HotKey;
using pictarra::plugins::HotKeyModifier;
using pictarra::plugins::PhysicalKey;
using pictarra::plugins::X11GlobalHotKey;
using pictarra::plugins::X11HotKeyProbe;

namespace {

// Checks both sides of a global shortcut: the probe that says whether a combination is free, and
// the registration that holds it and calls back on a press. A second X connection plays the rival
// program, taking or releasing grabs so that the server's answers show who holds what. The fixture
// first waits until Ctrl+Shift+S can be grabbed in all its lock variants. Grabs and lock-key
// states live in the X server rather than in a test object, so tests undo what they change there
// before the next one runs.
constexpr uint32_t kUsageS = 0x00070016;
constexpr uint32_t kUsageF9 = 0x00070042;
constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// The identifier is what the registered callback hands back, so the firing test compares against
// "capture".
HotKey ctrlShiftS()
{
    return HotKey { QStringLiteral("capture"),
                    PhysicalKey { kUsageS },
                    { HotKeyModifier::control, HotKeyModifier::shift } };
}

// Another X client, the way another program holding a shortcut looks to the server.
class OtherClient
{
public:
    // A connection of its own is essential: the server refuses a key grab only when a different
    // client holds it, so grabs made over the program's connection would not conflict with the
    // program's own.
    OtherClient()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
    { }
    // Disconnecting makes the server drop this client's remaining grabs, so an assertion that
    // leaves a test early does not leave the keys held.
    ~OtherClient() { xcb_disconnect(m_c); }
    OtherClient(const OtherClient &) = delete;
    OtherClient &operator=(const OtherClient &) = delete;

    // Gives the first keycode that carries the keysym, or 0 when the keymap has none. The library
    // allocates the list of codes, and the caller has to free it.
    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    // Num Lock has no fixed modifier bit in X, so it is looked up in the modifier map: eight rows
    // of keycodes_per_modifier entries, one row per modifier. A match in row 4, for example, gives
    // 1 << 4 = 0x10 (Mod2).
    uint16_t numLockMask()
    {
        const xcb_keycode_t numLock = keycode(0xff7f);
        pictarra::e2e::XcbReply<xcb_get_modifier_mapping_reply_t> map(
            xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr));
        // The codes point into the reply, so map has to stay alive while they are read.
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
        for (int m = 0; m < 8; ++m) {
            for (int i = 0; i < map->keycodes_per_modifier; ++i) {
                if (codes[m * map->keycodes_per_modifier + i] == numLock)
                    return uint16_t(1u << m);
            }
        }
        return 0;
    }

    // Whether the server granted the grab (it refuses one another client holds).
    bool grab(uint16_t modifiers, xcb_keysym_t keysym = 's')
    {
        // The checked request waits for the server's verdict; a null error means the grab was
        // granted.
        pictarra::e2e::XcbReply<xcb_generic_error_t> error(
            xcb_request_check(m_c,
                              xcb_grab_key_checked(m_c, 1, m_root, modifiers, keycode(keysym),
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }

    void ungrab(uint16_t modifiers, xcb_keysym_t keysym = 's')
    {
        xcb_ungrab_key(m_c, keycode(keysym), m_root, modifiers);
        // The ungrab request has no reply. The server handles one connection's requests in order,
        // so once this unrelated reply arrives the key is free for other connections too.
        pictarra::e2e::XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    // A key grab matches the modifier state exactly, lock bits included, so one shortcut needs
    // four grabs. For Ctrl+Shift (0x5), with Caps Lock at 0x2 and Num Lock at 0x10, they are 0x5,
    // 0x7, 0x15 and 0x17. Without a Num Lock modifier the last two repeat the first two.
    std::vector<uint16_t> lockVariants(uint16_t modifiers)
    {
        const uint16_t numLock = numLockMask();
        return { modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK), uint16_t(modifiers | numLock),
                 uint16_t(modifiers | XCB_MOD_MASK_LOCK | numLock) };
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

// A managed top-level window of another client, given the focus through the window manager.
class FocusedWindow
{
public:
    // The window is created on the given display's connection and destroyed over it, so the
    // display must outlive this object.
    explicit FocusedWindow(XDisplay &display)
        : m_display(display)
    {
        xcb_connection_t *c = display.connection();
        m_window = xcb_generate_id(c);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t values[] = { screen->white_pixel };
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, display.root(), 50, 50, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        xcb_map_window(c, m_window);
        display.sync();
    }
    ~FocusedWindow()
    {
        xcb_destroy_window(m_display.connection(), m_window);
        m_display.sync();
    }
    bool focus()
    {
        // The activation request is repeated on each poll until the window is reported active, so
        // one that comes too early for the window manager does no lasting harm.
        return waitUntil([&] {
            if (m_display.activeWindow() == m_window)
                return true;
            m_display.requestActivate(m_window);
            return false;
        });
    }

private:
    XDisplay &m_display;
    xcb_window_t m_window = 0;
};

class X11HotKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(pictarra::plugins::x11::connection(), nullptr)
            << "needs a QApplication on the xcb platform";
        // Programs started by earlier tests on this desktop may still be on their way out
        // while holding Ctrl+Shift+S.
        OtherClient other;
        // A pass succeeds only if all four variants are granted. Each granted one is released at
        // once, and a refusal does not end the pass, so this check holds nothing itself between
        // polls.
        ASSERT_TRUE(waitUntil([&] {
            bool all = true;
            for (uint16_t variant : other.lockVariants(kCtrlShift)) {
                if (other.grab(variant))
                    other.ungrab(variant);
                else
                    all = false;
            }
            return all;
        })) << "another program keeps holding Ctrl+Shift+S";
    }
};

} // namespace

TEST_F(X11HotKey, ProbeSeesAGrabOfAnyLockVariantByAnotherClient)
{
    X11HotKeyProbe probe;
    OtherClient other;
    // With a mask of 0 the Num Lock variants would equal the plain ones and the loop would prove
    // less than it claims.
    ASSERT_NE(other.numLockMask(), 0) << "the desktop's keymap has no Num Lock modifier";
    EXPECT_TRUE(probe.isFree(ctrlShiftS()));

    for (uint16_t variant : other.lockVariants(kCtrlShift)) {
        ASSERT_TRUE(other.grab(variant)) << variant;
        EXPECT_FALSE(probe.isFree(ctrlShiftS())) << "other client holds variant " << variant;
        other.ungrab(variant);
        EXPECT_TRUE(probe.isFree(ctrlShiftS())) << "after releasing variant " << variant;
    }
}

TEST_F(X11HotKey, ProbeLeavesTheCombinationFreeForOthers)
{
    X11HotKeyProbe probe;
    ASSERT_TRUE(probe.isFree(ctrlShiftS()));
    OtherClient other;
    // The four grabs are held together and released only afterwards; any grab the probe had left
    // behind on its own connection would make one of them fail.
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        EXPECT_TRUE(other.grab(variant)) << variant;
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        other.ungrab(variant);
}

TEST_F(X11HotKey, ProbeTakesModifiersIntoAccount)
{
    X11HotKeyProbe probe;
    OtherClient other;
    ASSERT_TRUE(other.grab(XCB_MOD_MASK_CONTROL)); // Ctrl+S only
    EXPECT_TRUE(probe.isFree(ctrlShiftS()));
    // Caps Lock and Fn in the request must not hide the conflict: the other client holds plain
    // Ctrl+S only, and the answer is still "taken".
    EXPECT_FALSE(probe.isFree(
        HotKey { QStringLiteral("x"),
                 PhysicalKey { kUsageS },
                 { HotKeyModifier::control, HotKeyModifier::capsLock, HotKeyModifier::fn } }));
    other.ungrab(XCB_MOD_MASK_CONTROL);
}

TEST_F(X11HotKey, KeysWithoutAWindowsCodeOrKeycodeCountAsTaken)
{
    X11HotKeyProbe probe;
    struct Case
    {
        uint32_t usage;
        bool free;
    };
    // The first row shows that Ctrl+Alt with an ordinary key is free here, so the false answers
    // below come from the key and not from the modifiers.
    const Case cases[] = {
        { kUsageF9, true }, // an ordinary key, for contrast
        { 0x00070032, false }, // the non-US # key: no Windows code, no evdev code
        { 0x000700FF, false }, // not a key of the table
        { 0, false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(probe.isFree(HotKey { QStringLiteral("k"),
                                        PhysicalKey { c.usage },
                                        { HotKeyModifier::control, HotKeyModifier::alt } }),
                  c.free)
            << std::hex << c.usage;
    }
}

TEST_F(X11HotKey, FiresWhileAnotherWindowHasFocusWhateverTheLockKeys)
{
    XDisplay display;
    FocusedWindow window(display);
    ASSERT_TRUE(window.focus());

    X11GlobalHotKey hotKey;
    std::vector<QString> fired;
    hotKey.registerHotKey(ctrlShiftS(), [&](const HotKey &k) { fired.push_back(k.identifier); });

    display.pressKeys({ "Control_L", "Shift_L", "s" });
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 1; }));
    EXPECT_EQ(fired.front(), QStringLiteral("capture"));

    for (const char *lock : { "Caps_Lock", "Num_Lock" }) {
        display.pressKeys({ lock }); // locks on
        // Counting from the current size ties each check to its own press, whatever fired earlier.
        const size_t before = fired.size();
        display.pressKeys({ "Control_L", "Shift_L", "s" });
        EXPECT_TRUE(waitUntil([&] { return fired.size() == before + 1; })) << lock << " on";
        // The lock state belongs to the server, so without this second press Caps Lock would still
        // be on during the Num Lock round.
        display.pressKeys({ lock }); // and off again
    }
    display.pressKeys({ "Caps_Lock" });
    display.pressKeys({ "Num_Lock" });
    // Both locks on is a modifier state of its own, matched only by the fourth variant's grab.
    const size_t before = fired.size();
    display.pressKeys({ "Control_L", "Shift_L", "s" });
    EXPECT_TRUE(waitUntil([&] { return fired.size() == before + 1; })) << "both locks on";
    display.pressKeys({ "Caps_Lock" });
    display.pressKeys({ "Num_Lock" });
    hotKey.unregisterAll();
}

TEST_F(X11HotKey, HoldsEveryVariantUntilUnregistered)
{
    X11GlobalHotKey hotKey;
    hotKey.registerHotKey(ctrlShiftS(), [](const HotKey &) {});
    OtherClient other;
    // Each refusal shows that the registration holds that variant; one that was granted would be a
    // lock state in which the shortcut stays silent.
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        EXPECT_FALSE(other.grab(variant)) << "variant " << variant << " not held";

    // The grabs below follow without polling, so the release must have taken effect in the server
    // by the time this returns.
    hotKey.unregisterAll();
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        EXPECT_TRUE(other.grab(variant)) << "variant " << variant << " still held";
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        other.ungrab(variant);
}

TEST_F(X11HotKey, RefusedRegistrationThrowsAndKeepsNoPartialGrabs)
{
    OtherClient other;
    const uint16_t numLockVariant = uint16_t(kCtrlShift | other.numLockMask());
    // Blocking just one of the four variants lets the others be granted, so a registration that
    // fails has something to give back.
    ASSERT_TRUE(other.grab(numLockVariant));

    X11GlobalHotKey hotKey;
    EXPECT_THROW(hotKey.registerHotKey(ctrlShiftS(), [](const HotKey &) {}), std::runtime_error);

    other.ungrab(numLockVariant);
    // hotKey is still alive here, so the variants must have been freed by the failed registration
    // itself and not by its destructor.
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        EXPECT_TRUE(other.grab(variant)) << "variant " << variant << " left grabbed";
    for (uint16_t variant : other.lockVariants(kCtrlShift))
        other.ungrab(variant);
}

TEST_F(X11HotKey, ProbeCountsOurOwnShortcutAsTakenWithoutReleasingIt)
{
    XDisplay display;
    X11GlobalHotKey hotKey;
    int fired = 0;
    hotKey.registerHotKey(ctrlShiftS(), [&](const HotKey &) { ++fired; });

    X11HotKeyProbe probe;
    EXPECT_FALSE(probe.isFree(ctrlShiftS()));

    // The press after the probe is the real check: a probe that grabbed and then released the
    // combination over the same connection would have removed the registered grab, and nothing
    // would fire.
    display.pressKeys({ "Control_L", "Shift_L", "s" });
    EXPECT_TRUE(waitUntil([&] { return fired == 1; }));
    hotKey.unregisterAll();
    EXPECT_TRUE(probe.isFree(ctrlShiftS()));
}
