#pragma once

#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "integration/home_fixture.h"
#include "plugins/hotkey/key_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace pictarra::testing {

// The controller with its screens, and ways to reach the controls of the one shown.
class ScreenFixture : public HomeFixture
{
protected:
    template<class T = QAbstractButton> T *control(const char *name) const
    {
        return home->currentScreen() ? home->currentScreen()->findChild<T *>(name) : nullptr;
    }
    app::ModalDialog *dialog() const { return home->findChild<app::ModalDialog *>(); }

    // Clicks a control of the shown screen and lets what it started run.
    void click(const char *name)
    {
        auto *button = control(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }

    QString text(const char *name) const
    {
        auto *text = control<app::StyledText>(name);
        return text ? text->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    }

    QByteArray settingsOnDisk() { return settingsService.load().toJson().serialize(); }
};

// A key as the X server delivers it: X keycode and the modifiers held before it.
inline void sendKey(QWidget *target, QEvent::Type type, std::uint32_t usage,
                    Qt::KeyboardModifiers before = Qt::NoModifier)
{
    const plugins::KeyInfo *info = plugins::keyByUsage(usage);
    ASSERT_NE(info, nullptr);
    QKeyEvent event(type, info->qtKey, before, quint32(info->evdev + 8), 0, 0);
    QApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
}

// Presses the modifiers one after the other, then the key, into whatever has the keyboard in
// the open dialog.
inline void typeShortcut(app::ModalDialog *dialog, std::initializer_list<std::uint32_t> modifiers,
                         std::uint32_t key)
{
    ASSERT_NE(dialog, nullptr);
    QWidget *target = dialog->focusWidget();
    ASSERT_NE(target, nullptr);
    Qt::KeyboardModifiers held;
    for (std::uint32_t modifier : modifiers) {
        sendKey(target, QEvent::KeyPress, modifier, held);
        switch (modifier) {
        case 0x700E0:
            held |= Qt::ControlModifier;
            break;
        case 0x700E1:
            held |= Qt::ShiftModifier;
            break;
        case 0x700E2:
            held |= Qt::AltModifier;
            break;
        case 0x700E3:
            held |= Qt::MetaModifier;
            break;
        }
    }
    sendKey(target, QEvent::KeyPress, key, held);
}

// The widgets Tab visits in `root`, in order, starting from `root` itself.
inline QStringList tabOrder(QWidget *root)
{
    QStringList names;
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && w->isEnabled() &&
            root->isAncestorOf(w)) {
            names << w->objectName();
        }
    }
    return names;
}

} // namespace pictarra::testing
