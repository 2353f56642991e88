// The shortcut recorder dialog, driven with key events as the X server delivers them: each with
// its X keycode, and with the modifier state from before the key.
#include "app/controls/chrome/hotkey_recorder_dialog.h"
#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "plugins/hotkey/key_table.h"

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace pictarra;
using app::HotKeyRecorderPanel;
using app::RecordedHotKey;
using plugins::HotKeyModifier;

namespace {

constexpr std::uint32_t kCtrl = 0x700E0, kShift = 0x700E1, kAlt = 0x700E2, kRightAlt = 0x700E6;
constexpr std::uint32_t kRightCtrl = 0x700E4, kRightShift = 0x700E5;
constexpr std::uint32_t kS = 0x70016, kF9 = 0x70042, kPrint = 0x70046, kEsc = 0x70029;
constexpr std::uint32_t kSpace = 0x7002C, kCapsLock = 0x70039, kTab = 0x7002B;

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One step of the user's hands: a key going down or up, with the modifiers held before it.
struct Key
{
    QEvent::Type type;
    std::uint32_t usage;
    Qt::KeyboardModifiers before = Qt::NoModifier;
    bool repeat = false;
};
Key down(std::uint32_t usage, Qt::KeyboardModifiers before = {})
{
    return { QEvent::KeyPress, usage, before };
}
Key up(std::uint32_t usage, Qt::KeyboardModifiers before = {})
{
    return { QEvent::KeyRelease, usage, before };
}

class RecorderDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        host.show();
        running = record();
        settle();
        panel = host.findChild<HotKeyRecorderPanel *>();
        ASSERT_NE(panel, nullptr);
    }

    // The recording step must end before the fixture goes: it writes into it when it resumes.
    void TearDown() override
    {
        if (auto *dialog = host.findChild<app::ModalDialog *>())
            dialog->answer(std::nullopt);
        settle();
        EXPECT_TRUE(finished);
    }

    QCoro::Task<> record()
    {
        auto task = app::showHotKeyRecorderDialog(&host);
        result = co_await task;
        finished = true;
    }

    void press(const Key &key)
    {
        const plugins::KeyInfo *info = plugins::keyByUsage(key.usage);
        ASSERT_NE(info, nullptr);
        // What the X server reports: keycode = evdev + 8; -1 keys have no keycode at all.
        const quint32 scanCode = info->evdev >= 0 ? quint32(info->evdev + 8) : 0;
        const int qtKey = info->evdev >= 0 ? info->qtKey : Qt::Key_unknown;
        QKeyEvent event(key.type, qtKey, key.before, scanCode, 0, 0, QString(), key.repeat);
        // Keys go to whatever has the keyboard in the dialog.
        QWidget *target = panel->window()->focusWidget();
        ASSERT_EQ(target, panel);
        QApplication::sendEvent(target, &event);
        settle();
    }

    QString shown(const char *name) const
    {
        auto *text = panel->findChild<app::StyledText *>(name);
        return text && text->isVisibleTo(panel) ? text->text() : QString();
    }

    QWidget host;
    HotKeyRecorderPanel *panel = nullptr;
    QCoro::Task<> running;
    std::optional<RecordedHotKey> result;
    bool finished = false;
};

} // namespace

TEST_F(RecorderDialog, LooksAsDescribedAndHasTheKeyboard)
{
    auto *dialog = host.findChild<app::ModalDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Record a shortcut");
    EXPECT_EQ(dialog->confirmButton(), nullptr);
    ASSERT_NE(dialog->dismissButton(), nullptr);
    EXPECT_EQ(dialog->dismissButton()->text(), "Cancel");
    EXPECT_EQ(panel->width(), 320);
    EXPECT_EQ(shown("combination"), "…");
    EXPECT_EQ(shown("error"), "");
    EXPECT_EQ(dialog->focusWidget(), panel);

    // Tab is a key like any other here: it stays in the recorder and is refused without a
    // modifier.
    press(down(kTab));
    EXPECT_EQ(dialog->focusWidget(), panel);
    EXPECT_EQ(shown("error"), "Add Ctrl, Alt, Shift or Win to Tab");
    EXPECT_FALSE(finished);

    dialog->dismissButton()->click();
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(RecorderDialog, CtrlThenSRecordsCtrlS)
{
    press(down(kCtrl));
    EXPECT_EQ(shown("combination"), "Ctrl + …");
    press(down(kS, Qt::ControlModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::control } }));
}

TEST_F(RecorderDialog, SAloneAsksForAModifierAndCtrlThenSCloses)
{
    press(down(kS));
    EXPECT_FALSE(finished);
    EXPECT_EQ(shown("error"), "Add Ctrl, Alt, Shift or Win to S");
    press(up(kS));
    press(down(kSpace));
    EXPECT_EQ(shown("error"), "Add Ctrl, Alt, Shift or Win to Space");
    press(up(kSpace));
    // A modifier clears the message.
    press(down(kCtrl));
    EXPECT_EQ(shown("error"), "");
    press(down(kS, Qt::ControlModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::control } }));
}

TEST_F(RecorderDialog, StandaloneKeysCloseWithoutModifiers)
{
    press(down(kF9));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kF9 }, {} }));
}

TEST_F(RecorderDialog, PrintScreenThatArrivesOnlyOnReleaseIsTaken)
{
    press(up(kPrint));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kPrint }, {} }));
}

TEST_F(RecorderDialog, ShiftAndAltShowInDisplayOrderAndRecordInTheirOwn)
{
    press(down(kShift));
    EXPECT_EQ(shown("combination"), "Shift + …");
    press(down(kAlt, Qt::ShiftModifier));
    EXPECT_EQ(shown("combination"), "Alt + Shift + …");
    // Releasing one shows it gone; pressing it again brings it back.
    press(up(kAlt, Qt::ShiftModifier | Qt::AltModifier));
    EXPECT_EQ(shown("combination"), "Shift + …");
    press(down(kRightAlt, Qt::ShiftModifier));
    EXPECT_EQ(shown("combination"), "Alt + Shift + …");
    press(down(kS, Qt::ShiftModifier | Qt::AltModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::shift, HotKeyModifier::alt } }));
}

TEST_F(RecorderDialog, EscClosesEvenWithModifiersHeld)
{
    press(down(kCtrl));
    press(down(kEsc, Qt::ControlModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(RecorderDialog, CapsLockCountsAsAModifierKeyButIsNeverRecorded)
{
    press(down(kS));
    EXPECT_NE(shown("error"), "");
    press(down(kCapsLock));
    EXPECT_EQ(shown("error"), "") << "a modifier key clears the message";
    EXPECT_EQ(shown("combination"), "…");
    press(down(kF9));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kF9 }, {} }));
}

TEST_F(RecorderDialog, KeysWithoutAWindowsCodeAreRefused)
{
    press(down(kCtrl));
    // The mute key (X keycode 121) is no key of the table, so it has no Windows code.
    QKeyEvent mute(QEvent::KeyPress, Qt::Key_VolumeMute, Qt::ControlModifier, 121, 0, 0);
    QApplication::sendEvent(panel, &mute);
    settle();
    EXPECT_FALSE(finished);
    EXPECT_EQ(shown("error"), "That key can't be used as a shortcut");
    EXPECT_EQ(shown("combination"), "Ctrl + …");
}

TEST_F(RecorderDialog, RepeatsAndReleasesOnlyRefreshTheModifiers)
{
    press(down(kS));
    const QString error = shown("error");
    press({ QEvent::KeyPress, kF9, Qt::NoModifier, true }); // a repeat, not a press
    EXPECT_FALSE(finished);
    EXPECT_EQ(shown("error"), error);
}

TEST_F(RecorderDialog, AModifierHeldBeforeTheDialogHadTheKeyboardCounts)
{
    // The Ctrl press went to another window; only the state of the S press tells.
    press(down(kS, Qt::ControlModifier | Qt::MetaModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result,
              (RecordedHotKey { { kS }, { HotKeyModifier::control, HotKeyModifier::meta } }));
}

TEST_F(RecorderDialog, AModifierHeldBeforeTheDialogGoesWhenItsKeyIsReleased)
{
    // Right Shift was down before the dialog opened; Left Ctrl goes down with it held.
    press(down(kCtrl, Qt::ShiftModifier));
    EXPECT_EQ(shown("combination"), "Ctrl + Shift + …");
    // The key that was held is the right one: its release is the end of Shift.
    press(up(kRightShift, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(shown("combination"), "Ctrl + …");
    press(down(kS, Qt::ControlModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::control } }));
}

TEST_F(RecorderDialog, TheStateOfAKeyEventOverridesAReleaseThatNeverArrived)
{
    // Left Ctrl was held before the dialog opened and released while the release went elsewhere
    // (a grab by another program): a later key's state shows Ctrl up.
    press(down(kAlt, Qt::ControlModifier));
    EXPECT_EQ(shown("combination"), "Ctrl + Alt + …");
    press(down(kS, Qt::AltModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::alt } }));
}

TEST_F(RecorderDialog, AKeyOfAKindStillHeldKeepsItAfterTheOtherIsReleased)
{
    // Right Ctrl held before opening; Left Ctrl goes down and up in the dialog. The right one is
    // still down, which only the next key's state tells.
    press(down(kCtrl, Qt::ControlModifier));
    press(up(kCtrl, Qt::ControlModifier));
    press(down(kS, Qt::ControlModifier));
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, (RecordedHotKey { { kS }, { HotKeyModifier::control } }));
}
