#pragma once

#include "plugins/hotkey/hotkey.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;

namespace pictarra::app {

class StyledText;

// What the shortcut recorder hands back: the key pressed last and the modifiers held with it,
// in the order control, shift, alt, meta.
struct RecordedHotKey
{
    plugins::PhysicalKey key;
    std::vector<plugins::HotKeyModifier> modifiers;

    friend bool operator==(const RecordedHotKey &, const RecordedHotKey &) = default;
};

// The keys that only change the held modifiers (Fn never reaches a program on this desktop:
// keyboards handle it themselves).
bool isModifierKey(plugins::PhysicalKey key);
// The keys that make a shortcut on their own: F1 to F24, Print Screen, Pause, Scroll Lock,
// Insert.
bool isStandaloneKey(plugins::PhysicalKey key);

// The physical key of a key event: its X keycode through the key table, or, where the platform
// gives no keycode, its Qt key.
std::optional<plugins::PhysicalKey> physicalKeyOf(const QKeyEvent &event);

// The recorder's focus area: a panel with the keyboard icon, the live combination, the prompt
// and, after a refused key, why it was refused. Every key event that reaches it is its own
// (Tab included): it never moves the focus and never triggers a shortcut.
class HotKeyRecorderPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HotKeyRecorderPanel(QWidget *parent = nullptr);

    // Called once with the result: a key, or none for Esc.
    void onFinished(std::function<void(std::optional<RecordedHotKey>)> finished)
    {
        m_finished = std::move(finished);
    }

    // The modifiers held right now, in the order control, shift, alt, meta.
    std::vector<plugins::HotKeyModifier> currentModifiers() const;
    const std::optional<QString> &error() const { return m_error; }
    QString combinationText() const;

    void handleKey(QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void track(QKeyEvent *event);
    void refresh();
    void finish(std::optional<RecordedHotKey> result);

    std::function<void(std::optional<RecordedHotKey>)> m_finished;
    bool m_done = false;
    std::optional<QString> m_error;
    std::vector<plugins::HotKeyModifier> m_modifiers;
    // Physical keys (usage codes) seen going down and not yet up.
    std::set<std::uint32_t> m_held;
    // Modifier kinds that key events show held although none of their keys was seen going down
    // here: pressed before the recorder had the keyboard. Which of the two keys is not known.
    std::set<plugins::HotKeyModifier> m_heldBefore;
    StyledText *m_combination;
    StyledText *m_errorText;
    QWidget *m_errorBox;
};

// Shows the "Record a shortcut" dialog over `host`'s window and completes with the recorded
// shortcut, or none when it was cancelled (Cancel, Esc, a click outside).
QCoro::Task<std::optional<RecordedHotKey>> showHotKeyRecorderDialog(QWidget *host);

} // namespace pictarra::app
