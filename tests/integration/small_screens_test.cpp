// Home, profile, about and help through the controller: their actions, the rename dialog, the
// sign-in notice, keyboard use.
#include "integration/screen_test_support.h"

#include "app/controls/chrome/liquid_background.h"
#include "app/recording_available.h"
#include "app/screens/windows/about_screen.h"
#include "app/screens/windows/home_parts.h"
#include "app/screens/windows/rename_dialog.h"
#include "app/screens/windows/window_screen.h"
#include "app/view.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string_view>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

class SmallScreens : public ScreenFixture
{
protected:
    // Looks in the screen now shown, so it is null on screens without the chip.
    app::ShortcutChip *chip() const { return control<app::ShortcutChip>("shortcutChip"); }

    // Opens the rename dialog from the profile and types into its field.
    QLineEdit *openRename()
    {
        // The profile must be the current screen, since click() searches only there. It also
        // settles, so the dialog is open by the next line.
        click("editName");
        auto *field = dialog() ? dialog()->findChild<QLineEdit *>("nameField") : nullptr;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // Callers therefore check the result for null themselves.
        EXPECT_NE(field, nullptr);
        if (field) {
            EXPECT_EQ(dialog()->focusWidget(), field) << "the field takes the keyboard";
        }
        return field;
    }
};

} // namespace

TEST_F(SmallScreens, HomeIsKeyboardUsableInReadingOrder)
{
    start();
    home->openWindow(View::home);
    settle();
    // Builds with recording offer the quick overlay's pill after the capture's.
    QStringList order { "about", "profile", "capture", "changeShortcut", "minimize", "quit" };
    // "capture" is at index 2, so inserting at 3 puts "record" right after it and before
    // "changeShortcut".
    if (app::recordingAvailable)
        order.insert(3, "record");
    EXPECT_EQ(tabOrder(home->currentScreen()), order);
    EXPECT_EQ(control("about")->toolTip(), "About");
    EXPECT_EQ(control("profile")->toolTip(), "Profile");
    EXPECT_EQ(control("changeShortcut")->toolTip(), "Change shortcut");
    EXPECT_EQ(control("capture")->text(), "Capture region");
    EXPECT_EQ(control("minimize")->text(), "Minimize to tray");
    EXPECT_EQ(control("quit")->text(), "Quit Pictarra");

    // Enter and Space press the focused control.
    QTest::keyClick(control("changeShortcut"), Qt::Key_Return);
    settle();
    EXPECT_EQ(f().view, View::settings);
    home->openWindow(View::home);
    settle();
    QTest::keyClick(control("profile"), Qt::Key_Space);
    settle();
    EXPECT_EQ(f().view, View::profile);
    EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460)) << "about and profile keep the size";
    QTest::keyClick(home->currentScreen(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(f().view, View::home);
    QTest::keyClick(control("about"), Qt::Key_Return);
    settle();
    EXPECT_EQ(f().view, View::about);
    QTest::keyClick(home->currentScreen(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(f().view, View::home);
    // Esc on the home screen has nowhere to go back to.
    QTest::keyClick(home->currentScreen(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(f().view, View::home);
    // Going back from home must not hide the window either, so the view alone would not be enough
    // to check.
    EXPECT_TRUE(fake.windowManager.visible);

    QTest::keyClick(control("minimize"), Qt::Key_Return);
    settle();
    EXPECT_FALSE(fake.windowManager.visible);
    // Going to the tray also prepares the overlay, so both effects of the button are checked.
    EXPECT_TRUE(f().overlayPrewarmed);
    home->openWindow(View::home);
    settle();
    QTest::keyClick(control("quit"), Qt::Key_Space);
    settle();
    // Comparing the whole list shows that quitting was asked for once, with code 0.
    EXPECT_EQ(exitCodes, std::vector<int> { 0 });
}

TEST_F(SmallScreens, TheShortcutChipFollowsTheRegistrationLive)
{
    // Has to be set before start(), which already tries to register the shortcut.
    fake.hotKey.taken = true;
    start();
    ASSERT_NE(dialog(), nullptr);
    // Closes the warning that the refused registration brought up, leaving the home screen with
    // its chip to look at.
    dialog()->answer(false);
    settle();
    // Kept for the whole test: comparing it with chip() later proves that the same widget was
    // updated and not replaced by a new screen.
    app::ShortcutChip *shown = chip();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->active());
    // The two trailing spaces belong to the caption, here and in its normal form below.
    EXPECT_EQ(shown->caption(), "In use by another app  ");
    EXPECT_EQ(shown->label(), "Ctrl + Shift + S");

    // F9 is free: the same screen shows the chip in its normal form at once.
    fake.hotKey.taken = false;
    // copyWith changes the named field and keeps the rest, so the preset is the only difference
    // between the two saves.
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") }));
    settle();
    EXPECT_EQ(chip(), shown);
    EXPECT_TRUE(shown->active());
    EXPECT_EQ(shown->caption(), "Shortcut  ");
    EXPECT_EQ(shown->label(), "F9");

    fake.hotKey.taken = true;
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f10") }));
    settle();
    // The other direction, from a working shortcut to a refused one. The label still moves on to
    // F10, so it shows the chosen shortcut and not the last one that worked.
    EXPECT_FALSE(shown->active());
    EXPECT_EQ(shown->label(), "F10");
}

TEST_F(SmallScreens, RenameTrimsAndAnEmptyNameShowsGuest)
{
    writeSettings(R"({"displayName":"Ada"})");
    start();
    home->openWindow(View::profile);
    settle();
    EXPECT_EQ(text("displayName"), "Ada");
    EXPECT_EQ(control("editName")->toolTip(), "Edit name");
    EXPECT_EQ(control("signIn")->text(), "Sign in with Norvale");
    // The edit button sits 4 pixels after the name, and the name (with its balancing blank) in
    // the middle of the card, whatever its length.
    home->show(); // the fake window manager leaves the real widget alone
    for (const char *name : { "Ada", "An Extraordinarily Long Name Here" }) {
        SCOPED_TRACE(name);
        // Renames through the controller while the profile is open, so the layout has to follow a
        // new name without the screen being opened again.
        home->renameProfile(QString::fromLatin1(name));
        settle();
        QWidget *shown = control<app::StyledText>("displayName");
        QWidget *edit = control("editName");
        ASSERT_TRUE(shown && edit);
        // Name, button and card have positions relative to their own parents. Mapping all three to
        // the home window makes the rectangles comparable.
        const QRect nameRect(shown->mapTo(home, QPoint(0, 0)), shown->size());
        const QRect editRect(edit->mapTo(home, QPoint(0, 0)), edit->size());
        // QRect::right() is the last pixel inside, hence the + 1. A name at 100 that is 50 wide
        // ends at 149, so the button starts at 154.
        EXPECT_EQ(editRect.left(), nameRect.right() + 1 + 4);
        const QRect card(shown->parentWidget()->mapTo(home, QPoint(0, 0)),
                         shown->parentWidget()->size());
        // The group runs from the blank, 30 pixels left of the name, to the button's right edge.
        // With the name at 200 and the button ending at 300, its middle is (170 + 300) / 2 = 235.
        // One pixel of difference is allowed for whole-number rounding.
        EXPECT_LE(qAbs((nameRect.left() - 30 + editRect.right()) / 2 - card.center().x()), 1);
        EXPECT_TRUE(card.contains(editRect));
        // The string_view makes this compare the characters. Two plain const char pointers would
        // compare addresses.
        if (std::string_view(name) == "Ada")
            EXPECT_EQ(shown->width(), shown->sizeHint().width()) << "the name takes its own width";
        else
            EXPECT_LT(shown->width(), shown->sizeHint().width()) << "a long name is cut";
    }
    // Back to the short name, which the dialog below is expected to offer for editing.
    home->renameProfile(QStringLiteral("Ada"));
    settle();

    QLineEdit *field = openRename();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(dialog()->title(), "Your name");
    EXPECT_EQ(dialog()->dismissButton()->text(), "Cancel");
    EXPECT_EQ(dialog()->confirmButton()->text(), "Save");
    EXPECT_EQ(field->text(), "Ada");
    EXPECT_EQ(field->placeholderText(), "Guest");
    // Blanks on both sides, a tab among them, while the one inside the name has to stay.
    field->setText(QStringLiteral("  Grace Hopper \t"));
    QTest::keyClick(field, Qt::Key_Return); // Enter in the field saves
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(settingsService.load().displayName(), "Grace Hopper");
    EXPECT_EQ(text("displayName"), "Grace Hopper");

    field = openRename();
    ASSERT_NE(field, nullptr);
    // Only blanks, so trimming leaves nothing. The empty string is what gets stored, and "Guest"
    // is merely shown in its place.
    field->setText(QStringLiteral("   "));
    dialog()->confirmButton()->click();
    settle();
    EXPECT_EQ(settingsService.load().displayName(), "");
    EXPECT_EQ(text("displayName"), "Guest");

    // Cancel and Esc keep the name.
    for (const bool esc : { false, true }) {
        // Opened anew each round, since the previous dialog is gone and its field with it. The
        // stored name is empty from the step before, so "Linus" would show up if either way out
        // saved it.
        field = openRename();
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("Linus"));
        if (esc)
            QTest::keyClick(field, Qt::Key_Escape);
        else
            dialog()->dismissButton()->click();
        settle();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(settingsService.load().displayName(), "");
    }
}

TEST_F(SmallScreens, ANameLongerThan32CharactersCannotBeTypedOrPasted)
{
    start();
    home->openWindow(View::profile);
    settle();
    QLineEdit *field = openRename();
    ASSERT_NE(field, nullptr);
    field->clear();
    // 36 characters are typed. The 26 letters and the digits 0 to 5 make 32, and the last four
    // digits are refused.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
    EXPECT_EQ(field->text(), "abcdefghijklmnopqrstuvwxyz012345");

    // A paste (inserted at the cursor as one piece) into a shorter name is cut to what fits.
    field->setText(QStringLiteral("Ada "));
    // Puts the cursor at the end with nothing selected, as insert() would replace a selection.
    field->end(false);
    field->insert(QString(40, QLatin1Char('x')));
    // "Ada " takes 4 of the 32 places, so 28 of the 40 pasted characters fit.
    EXPECT_EQ(field->text(), QStringLiteral("Ada ") + QString(28, QLatin1Char('x')));

    // Characters as a reader counts them: an emoji made of several code points is one.
    const QString family = QStringLiteral("👩‍👩‍👧");
    // Each family is three emoji of two UTF-16 units plus two joiners, 8 units in all. A limit
    // counted in QString length would stop after four of them.
    field->clear();
    for (int i = 0; i < 40; ++i)
        field->insert(family);
    EXPECT_EQ(app::visibleLength(field->text()), 32);
    // The 32 families that fit are whole, 256 units long, and the eight inserted after them leave
    // no fragment behind.
    EXPECT_EQ(field->text(), family.repeated(32));

    dialog()->confirmButton()->click();
    settle();
    EXPECT_EQ(settingsService.load().displayName(), family.repeated(32));
}

TEST_F(SmallScreens, SignInFromTheTrayShowsTheProfileAndTheNotice)
{
    start();
    // Chosen from the tray before any window was opened, so the item has to bring up the window as
    // well as the notice.
    fake.tray.clickItem("sign_in");
    settle();
    EXPECT_EQ(f().view, View::profile);
    EXPECT_TRUE(fake.windowManager.visible);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title(), "Sign in");
    // Searched in the dialog, because text() looks only in the current screen. The variable hides
    // that helper for the rest of this test.
    auto *text = dialog()->findChild<app::StyledText *>("dialogText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              "Norvale accounts are coming soon — you'll be able to sign in and keep "
              "every upload in one place.");
    // A notice has nothing to cancel, so there is just the confirm button. It has the focus, which
    // lets Enter close the dialog.
    EXPECT_EQ(dialog()->dismissButton(), nullptr);
    ASSERT_NE(dialog()->confirmButton(), nullptr);
    EXPECT_EQ(dialog()->confirmButton()->text(), "OK");
    EXPECT_EQ(dialog()->focusWidget(), dialog()->confirmButton());
    QTest::keyClick(dialog()->confirmButton(), Qt::Key_Return);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    // Closing the notice leaves the user on the profile, whose own button is tried next.
    EXPECT_EQ(f().view, View::profile);

    // The profile's own button shows the same notice.
    click("signIn");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title(), "Sign in");
    dialog()->confirmButton()->click();
    settle();
}

TEST_F(SmallScreens, AboutOpensOurProjectPage)
{
    start();
    fake.tray.clickItem("about");
    settle();
    EXPECT_EQ(f().view, View::about);
    auto *link = control("webLink");
    ASSERT_NE(link, nullptr);
    // The link shows just the host, while pressing it opens the full address, checked below.
    EXPECT_EQ(link->text(), app::AboutScreen::webAddress().host());
    EXPECT_EQ(text("legalNotice"), app::AboutScreen::legalNotice());
    QTest::keyClick(link, Qt::Key_Return);
    settle();
    // A list with one entry: a single key press must not open the page twice.
    EXPECT_EQ(fake.urlLauncher.launched, std::vector<QUrl> { app::AboutScreen::webAddress() });
    EXPECT_EQ(tabOrder(home->currentScreen()), (QStringList { "back", "webLink" }));
}

TEST_F(SmallScreens, HelpShowsTheShortcutInForceAndScrollsFromTheKeyboard)
{
    start();
    fake.tray.clickItem("help");
    settle();
    EXPECT_EQ(f().view, View::help);
    EXPECT_EQ(text("captureTip"), "Press Ctrl + Shift + S, or left-click the tray icon");
    // A list without controls still takes a Tab stop, so that the arrows can scroll it.
    EXPECT_EQ(tabOrder(home->currentScreen()), (QStringList { "back", "tips" }));

    // Saved while help is open, so the tip must be rewritten in place, without leaving the screen.
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") }));
    settle();
    EXPECT_EQ(text("captureTip"), "Press F9, or left-click the tray icon");
    click("back");
    EXPECT_EQ(f().view, View::home);
}

TEST_F(SmallScreens, TheBackgroundAnimatesOnlyWhileTheWindowIsShown)
{
    start();
    // Asks for the current screen on each call, as opening another view changes it. Gives null if
    // that screen isn't a WindowScreen.
    auto background = [&] {
        auto *screen = qobject_cast<app::WindowScreen *>(home->currentScreen());
        return screen ? screen->background() : nullptr;
    };
    ASSERT_NE(background(), nullptr);
    // After start() there is a screen but no window shown yet, so its background has to be at
    // rest.
    EXPECT_FALSE(background()->animationsEnabled());
    EXPECT_FALSE(background()->isTicking());
    for (View view : { View::home, View::settings, View::preferences, View::about, View::help,
                       View::profile }) {
        SCOPED_TRACE(app::viewName(view));
        home->openWindow(view);
        settle();
        ASSERT_NE(background(), nullptr);
        EXPECT_TRUE(background()->animationsEnabled());
        // Closing hides the window but keeps a current screen, whose background can still be
        // asked. Each view in the list is thus opened from the hidden state.
        fake.windowManager.requestClose();
        settle();
        EXPECT_FALSE(background()->animationsEnabled());
        EXPECT_FALSE(background()->isTicking());
    }
}

// The round of controls that Tab visits in the window, starting at the back button.
QStringList tabWalk(QWidget *window)
{
    // QApplication::focusWidget() is null unless a window of the application is active, so without
    // this the walk could not follow the focus.
    QApplication::setActiveWindow(window);
    QStringList names;
    // The bound ends the walk if Tab never comes back to the first name.
    for (int i = 0; i < 40; ++i) {
        // Real Tab presses, unlike tabOrder, which reads the focus chain and would list every
        // radio of a group. The window itself takes the key while nothing has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        const QString name = focused ? focused->objectName() : QStringLiteral("(none)");
        // The round is closed when the first name comes up again. This goes by object name, so a
        // first stop sharing its name with another would end the walk early.
        if (!names.isEmpty() && name == names.front())
            break;
        names << name;
    }
    // { "signIn", "back", "editName" } has it at 1 and becomes { "back", "editName", "signIn" }.
    // At 0 the list is already in place, and at -1, without a back button, it is left as found.
    const qsizetype back = names.indexOf(QStringLiteral("back"));
    if (back > 0)
        std::rotate(names.begin(), names.begin() + back, names.end());
    return names;
}

// Home, about, help and preferences have their own keyboard tests.
TEST_F(SmallScreens, SettingsAndProfileTakeTabInReadingOrderAndEscGoesBack)
{
    start();
    const struct
    {
        View view;
        QStringList order;
    } cases[] = {
        // The hotkey radios are one stop (the chosen one); the arrows move between them.
        { View::settings,
          { "back", "tab:Settings", "tab:After capture", "tab:Save folder", "save", "theme:System",
            "theme:Light", "theme:Dark", "preset:ctrl_shift_s", "recordCustom",
            "openPreferences" } },
        { View::profile, { "back", "editName", "signIn" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(app::viewName(c.view));
        home->openWindow(c.view);
        settle();
        // A copy, because the cases are const and the recording tab may have to be added.
        QStringList order = c.order;
        // "tab:Save folder" is at index 3, so 4 puts the recording tab last among the tabs, just
        // before "save".
        if (app::recordingAvailable && c.view == View::settings)
            order.insert(4, "tab:Recording");
        EXPECT_EQ(tabWalk(home), order);
        QTest::keyClick(home->currentScreen(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(f().view, View::home);
    }
}
