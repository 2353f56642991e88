/*
 * Records one key combination from raw key events and offers it through a modal dialog. event()
 * passes presses and releases to handleKey(), which first lets track() update the held keys, then
 * cancels, refuses the key with a message, or ends through finish(). A refusal leaves the panel
 * recording; finish() works once, and its callback answers the dialog that the coroutine awaits.
 * refresh() copies the tracked state into the visible texts, so it has to follow a change of that
 * state.
 */
#include "app/controls/chrome/hotkey_recorder_dialog.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "app/models/hotkey_preset.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_palette.h"
#include "plugins/hotkey/key_table.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace pictarra::app {

using plugins::HotKeyModifier;
using plugins::PhysicalKey;

namespace {

constexpr std::uint32_t kEscape = 0x70029;
constexpr std::uint32_t kPrintScreen = 0x70046;
constexpr std::uint32_t kCapsLock = 0x70039;
// Two ranges, because F13 doesn't follow F12: the codes right after 0x70045 belong to Print
// Screen, Scroll Lock, Pause and Insert.
constexpr std::uint32_t kF1 = 0x7003A, kF12 = 0x70045, kF13 = 0x70068, kF24 = 0x70073;
constexpr std::uint32_t kScrollLock = 0x70047, kPause = 0x70048, kInsert = 0x70049;
constexpr int kPanelWidth = 320;
constexpr qreal kPanelRadius = 14;

// Each modifier kind the recorder reads, in the order it records them, with its left and right
// key and the flag a key event carries while it is held.
struct ModifierKeys
{
    HotKeyModifier kind;
    std::uint32_t left;
    std::uint32_t right;
    Qt::KeyboardModifier flag;
};
constexpr std::array<ModifierKeys, 4> kModifierKinds { {
    { HotKeyModifier::control, 0x700E0, 0x700E4, Qt::ControlModifier },
    { HotKeyModifier::shift, 0x700E1, 0x700E5, Qt::ShiftModifier },
    { HotKeyModifier::alt, 0x700E2, 0x700E6, Qt::AltModifier },
    { HotKeyModifier::meta, 0x700E3, 0x700E7, Qt::MetaModifier },
} };

} // namespace

bool isModifierKey(PhysicalKey key)
{
    // The range spans the eight codes of kModifierKinds. Caps Lock has no entry there, so pressing
    // it records no modifier, but it isn't refused as a shortcut key either.
    return (key.usage >= 0x700E0 && key.usage <= 0x700E7) || key.usage == kCapsLock;
}

bool isStandaloneKey(PhysicalKey key)
{
    const std::uint32_t u = key.usage;
    return (u >= kF1 && u <= kF12) || (u >= kF13 && u <= kF24) || u == kPrintScreen ||
        u == kPause || u == kScrollLock || u == kInsert;
}

std::optional<PhysicalKey> physicalKeyOf(const QKeyEvent &event)
{
    // The Qt key is consulted only when the scan code is 0; a nonzero code that the table doesn't
    // know gives no key at all.
    const plugins::KeyInfo *info = event.nativeScanCode() != 0
        ? plugins::keyByX11Keycode(int(event.nativeScanCode()))
        : plugins::keyByQtKey(event.key());
    if (!info)
        return std::nullopt;
    return PhysicalKey { info->usage };
}

HotKeyRecorderPanel::HotKeyRecorderPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("hotKeyRecorder"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(kPanelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(0);

    auto *icon = new StyledText(materialIcon(u"keyboard"), { .font = materialIconFont(28) });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    m_combination = new StyledText(QString(), { .font = outfitFont(18, 600) });
    m_combination->setObjectName(QStringLiteral("combination"));
    column->addWidget(m_combination, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(new StyledText(QStringLiteral("Press your new shortcut now"),
                                     { .font = urbanistFont(12),
                                       .color = themeColor(&VesperPalette::textMuted) }),
                      0, Qt::AlignHCenter);
    m_errorText = new StyledText(
        QString(),
        { .font = urbanistFont(12),
          .color = [](const VesperPalette &) { return QColor::fromRgba(vesper::red); },
          .alignment = Qt::AlignHCenter,
          .wrap = true });
    m_errorText->setObjectName(QStringLiteral("error"));
    // The box carries the gap above the message, so hiding it removes the gap along with the text.
    m_errorBox = new QWidget;
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 8, 0, 0);
    errorLayout->addWidget(m_errorText);
    column->addWidget(m_errorBox);
    // Puts in the placeholder and hides the empty error box before the first show.
    refresh();
}

std::vector<HotKeyModifier> HotKeyRecorderPanel::currentModifiers() const
{
    std::vector<HotKeyModifier> held;
    // Walking the table fixes the order and yields a kind once, even with both its left and right
    // keys down.
    for (const ModifierKeys &m : kModifierKinds) {
        if (m_held.count(m.left) || m_held.count(m.right) || m_heldBefore.count(m.kind))
            held.push_back(m.kind);
    }
    return held;
}

QString HotKeyRecorderPanel::combinationText() const
{
    // Reads the copy that refresh() stored, not the live sets, so the text is only as recent as
    // the last refresh.
    const QString modifiers = formatModifiers(m_modifiers);
    return modifiers.isEmpty() ? QStringLiteral("…") : modifiers + QStringLiteral(" + …");
}

bool HotKeyRecorderPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key is the recorder's: none of them may trigger a shortcut instead.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Before QWidget sees Tab and moves the focus away.
        handleKey(static_cast<QKeyEvent *>(event));
        return true;
    case QEvent::FocusOut:
        // Releases while the keyboard is elsewhere never arrive: start over when it is back.
        m_held.clear();
        // A modifier still down when the focus returns is found again through the flags of the
        // next key event.
        m_heldBefore.clear();
        refresh();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Updates the held sets in two steps: first from the key itself, then from the modifier flags for
// the other kinds. With Ctrl down before the panel had the keyboard, pressing K puts K in m_held;
// the event's Ctrl flag matches no held Ctrl key, so control goes into m_heldBefore and the
// combination is still complete.
void HotKeyRecorderPanel::track(QKeyEvent *event)
{
    const std::optional<PhysicalKey> key = physicalKeyOf(*event);
    // Stays null for ordinary and unknown keys, so that all four kinds are then checked against
    // the flags.
    const ModifierKeys *ownKind = nullptr;
    for (const ModifierKeys &m : kModifierKinds) {
        if (key && (key->usage == m.left || key->usage == m.right))
            ownKind = &m;
    }
    if (key && !event->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress) {
            m_held.insert(key->usage);
        } else if (m_held.erase(key->usage) == 0 && ownKind) {
            // A modifier key released that never went down here is the one held from before.
            m_heldBefore.erase(ownKind->kind);
        }
    }
    // The state a key event carries is the keyboard's own: it shows a modifier held before the
    // recorder got the keyboard, and one whose release went elsewhere. A modifier key's own
    // event says nothing certain about its kind (the state is flipped for it, which is wrong
    // while the other key of the kind is down too).
    for (const ModifierKeys &m : kModifierKinds) {
        if (&m == ownKind)
            continue;
        if (event->modifiers() & m.flag) {
            if (!m_held.count(m.left) && !m_held.count(m.right))
                m_heldBefore.insert(m.kind);
        } else {
            m_held.erase(m.left);
            m_held.erase(m.right);
            m_heldBefore.erase(m.kind);
        }
    }
}

void HotKeyRecorderPanel::handleKey(QKeyEvent *event)
{
    event->accept();
    // Events after the result are still accepted but change nothing, such as the release of a
    // Print Screen whose press was already recorded.
    if (m_done)
        return;
    const std::optional<PhysicalKey> key = physicalKeyOf(*event);
    // Has to run for releases and repeats too, and before currentModifiers() is read below.
    track(event);
    const bool keyDown = event->type() == QEvent::KeyPress && !event->isAutoRepeat();
    // Some systems report Print Screen only when it is released.
    const bool printScreenUp = event->type() == QEvent::KeyRelease && !event->isAutoRepeat() &&
        key && key->usage == kPrintScreen;
    // Releases and repeats only update the live combination; an error already shown stays.
    if (!keyDown && !printScreenUp) {
        refresh();
        return;
    }
    // Tested before the modifiers are looked at, so Esc cancels even while Ctrl is held and can't
    // be recorded.
    if (key && key->usage == kEscape) {
        finish(std::nullopt);
        return;
    }
    if (key && isModifierKey(*key)) {
        m_error.reset();
        refresh();
        return;
    }
    const plugins::KeyInfo *info = key ? plugins::keyByUsage(key->usage) : nullptr;
    // Past this check `key` holds a value, since `info` is null without one; the code below
    // dereferences it.
    if (!info || info->windowsVk == 0) {
        m_error = QStringLiteral("That key can't be used as a shortcut");
        refresh();
        return;
    }
    const std::vector<HotKeyModifier> modifiers = currentModifiers();
    // Ctrl with K gives K and {control}, F5 alone gives F5 and an empty list, and K alone falls
    // through to the hint.
    if (!modifiers.empty() || isStandaloneKey(*key)) {
        finish(RecordedHotKey { *key, modifiers });
        return;
    }
    m_error = QStringLiteral("Add ") + QStringLiteral("Ctrl, Alt, Shift or Win") +
        QStringLiteral(" to ") + keyLabel(*key);
    refresh();
}

void HotKeyRecorderPanel::refresh()
{
    // Has to come first, as combinationText() formats this copy.
    m_modifiers = currentModifiers();
    m_combination->setText(combinationText());
    m_errorText->setText(m_error.value_or(QString()));
    m_errorBox->setVisible(m_error.has_value());
}

void HotKeyRecorderPanel::finish(std::optional<RecordedHotKey> result)
{
    if (m_done)
        return;
    // Set before the callback runs, so that a call coming back from inside it returns early.
    m_done = true;
    if (m_finished)
        m_finished(std::move(result));
}

void HotKeyRecorderPanel::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.outline, 1));
    p.setBrush(colors.faintFill);
    // The half-pixel inset keeps the one-pixel outline on whole pixels: at width 320 its centre
    // runs from 0.5 to 319.5, covering the first and last columns.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
}

QCoro::Task<std::optional<RecordedHotKey>> showHotKeyRecorderDialog(QWidget *host)
{
    auto *panel = new HotKeyRecorderPanel;
    auto *dialog = new ModalDialog(QStringLiteral("Record a shortcut"), panel,
                                   QStringLiteral("Cancel"), QString(), host);
    // Shared by the callback and this coroutine, so the result doesn't depend on the panel still
    // existing after the wait.
    auto recorded = std::make_shared<std::optional<RecordedHotKey>>();
    // The result is stored before the dialog is answered, so it is there when the coroutine
    // resumes. The QPointer turns null if the dialog is deleted first.
    panel->onFinished([dialog = QPointer(dialog), recorded](std::optional<RecordedHotKey> r) {
        *recorded = std::move(r);
        if (dialog)
            dialog->answer(recorded->has_value() ? std::optional(true) : std::nullopt);
    });
    auto task = showModalDialog(dialog);
    const std::optional<bool> answer = co_await task;
    // No answer and a negative answer both count as cancelled.
    if (!answer.value_or(false))
        co_return std::nullopt;
    co_return *recorded;
}

} // namespace pictarra::app
