/*
 * Shows the preferences as a card of rows and turns each edit into a callback. Edits to the
 * settings copy the current AppSettings with the changed fields and pass through save() to onSave;
 * the start-at-login switch has its own callback. Nothing here writes to m_inputs except update(),
 * so the shortcut field shows a new shortcut only after the owner calls update() with the new
 * settings. Recording is a coroutine that waits for a dialog and then saves the same way. The
 * shortcut field is a self-painted button that only displays a label and reports clicks.
 */
#include "app/screens/windows/mac_preferences_screen.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/hotkey_recorder_dialog.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/ripple.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/detached.h"
#include "app/models/hotkey_binding.h"
#include "app/models/hotkey_preset.h"
#include "app/screens/screen_parts.h"
#include "app/screens/windows/settings_rows.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kRowHeight = 48;
constexpr qreal kFieldRadius = 10;
constexpr int kFieldMinWidth = 132;

// Used both to measure and to paint, with the same flag, so the width from sizeHint() fits the
// text that is drawn.
QFont fieldFont(bool placeholder)
{
    return outfitFont(13, placeholder ? 500 : 600, 0.3);
}

// Every id other than "none" counts as set, including the "custom" that record() stores.
bool shortcutSet(const AppSettings &settings)
{
    return settings.hotKeyPresetId() != QLatin1String("none");
}

} // namespace

MacPreferencesScreen::MacPreferencesScreen(Inputs inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    // Shared by the back button and the frame's back action, so both leave the same way. It looks
    // up onBack at the time of the call.
    auto back = [this] {
        if (m_actions.onBack)
            m_actions.onBack();
    };
    QWidget *backButton = makeBackButton(back);
    setBackAction(back);

    auto *captureRow = new QWidget;
    captureRow->setFixedHeight(kRowHeight);
    auto *captureLayout = new QHBoxLayout(captureRow);
    captureLayout->setContentsMargins(4, 0, 0, 0);
    captureLayout->setSpacing(6);
    captureLayout->addWidget(new StyledText(QStringLiteral("Capture screenshot"),
                                            { .font = urbanistFont(14), .elide = true }),
                             1, Qt::AlignVCenter);
    // The click handler cannot wait for a coroutine, so the recording runs detached, with a
    // handler for its failure.
    m_field = new ShortcutField(
        [this] { runDetached(record(), screenStepFailed("recording a shortcut")); });
    m_field->setObjectName(QStringLiteral("shortcutField"));
    captureLayout->addWidget(m_field, 0, Qt::AlignVCenter);
    // Clearing replaces only the preset id with "none"; the custom key and modifiers are not named
    // in this copy. The lambda reads m_inputs when clicked, so it builds on the settings from the
    // latest update().
    m_clear = new IconButton(
        QStringLiteral("backspace"),
        [this] { save(m_inputs.settings.copyWith({ .hotKeyPresetId = QStringLiteral("none") })); },
        { .iconSize = 18,
          .color = &VesperPalette::textMuted,
          .tooltip = QStringLiteral("Clear shortcut") });
    m_clear->setObjectName(QStringLiteral("clearShortcut"));
    m_clear->setFixedSize(36, 36); // the compact size
    captureLayout->addWidget(m_clear, 0, Qt::AlignVCenter);

    m_downscale = new SwitchRow(
        QStringLiteral("Downscale Retina screens"), m_inputs.settings.downscaleRetina(),
        [this](bool on) { save(m_inputs.settings.copyWith({ .downscaleRetina = on })); });
    m_downscale->setObjectName(QStringLiteral("downscaleRetina"));
    m_downscale->setFixedHeight(kRowHeight);

    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(captureRow);
    column->addWidget(makeDivider());
    column->addWidget(m_downscale);
    // The row is made only if a value is present at construction. Inputs that gain one later do
    // not add it, and m_startAtLogin stays null for the life of the screen.
    if (m_inputs.startAtLogin) {
        m_startAtLogin = new SwitchRow(QStringLiteral("Start Pictarra when you log in"),
                                       *m_inputs.startAtLogin, [this](bool on) {
                                           if (m_actions.onStartAtLogin)
                                               m_actions.onStartAtLogin(on);
                                       });
        m_startAtLogin->setObjectName(QStringLiteral("startAtLogin"));
        m_startAtLogin->setFixedHeight(kRowHeight);
        column->addWidget(makeDivider());
        column->addWidget(m_startAtLogin);
    }

    auto *body = new QWidget;
    auto *top = new QVBoxLayout(body);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(glassCard(rows, QMargins(14, 4, 10, 4)));
    top->addStretch(1);

    setFrame({ .title = QStringLiteral("Preferences"),
               .tabBar = nullptr,
               .leading = backButton,
               .actions = {},
               .showBrand = false },
             body, QMargins(16, 60, 16, 12));
    // The switch rows contribute their inner toggle, as that is the control to be reached by Tab.
    // The optional toggle goes last, matching its place in the card.
    QList<QWidget *> order { backButton, m_field, m_clear, m_downscale->toggle() };
    if (m_startAtLogin)
        order << m_startAtLogin->toggle();
    chainTabOrder(order);
    update(m_inputs);
}

// Expects all the widgets except the optional start-at-login row to exist, which is why the
// constructor calls it last.
void MacPreferencesScreen::update(const Inputs &inputs)
{
    m_inputs = inputs;
    const bool set = shortcutSet(m_inputs.settings);
    // With no shortcut the field gets no label and shows its placeholder, and the clear button is
    // disabled because there is nothing to clear.
    m_field->setShortcut(set ? std::optional(resolveHotKeyLabel(m_inputs.settings)) : std::nullopt);
    m_clear->setEnabled(set);
    m_downscale->setOn(m_inputs.settings.downscaleRetina());
    // Both checks are needed: the row may never have been built, and later inputs may carry no
    // value. In the second case the switch keeps its last position.
    if (m_startAtLogin && m_inputs.startAtLogin)
        m_startAtLogin->setOn(*m_inputs.startAtLogin);
}

void MacPreferencesScreen::save(const AppSettings &settings)
{
    if (m_actions.onSave)
        m_actions.onSave(settings);
}

QCoro::Task<> MacPreferencesScreen::record()
{
    // The screen can be destroyed while the dialog is open. The guarded pointer turns null then,
    // and it must be checked before any member is used after the wait.
    QPointer self(this);
    auto dialog = showHotKeyRecorderDialog(this);
    const std::optional<RecordedHotKey> recorded = co_await dialog;
    // A dialog closed without a result leaves the settings as they were.
    if (!self || !recorded)
        co_return;
    QStringList modifiers;
    for (plugins::HotKeyModifier modifier : recorded->modifiers)
        modifiers << modifierName(modifier);
    // Reads m_inputs after the wait, so an update() that arrived while the dialog was open is
    // kept. The id, key and modifiers change in one save, so no state with only some of them is
    // handed out.
    save(m_inputs.settings.copyWith({ .hotKeyPresetId = QStringLiteral("custom"),
                                      .customHotKeyUsage = std::int64_t(recorded->key.usage),
                                      .customHotKeyModifiers = modifiers }));
}

ShortcutField::ShortcutField(std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_ripple(new Ripple(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes the button repaint when the pointer enters or leaves, which the hover tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Every way of pressing the button ends in clicked, including Return through click(), so the
    // callback is attached in this one place.
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] {
        if (fn)
            fn();
    });
}

void ShortcutField::setShortcut(const std::optional<QString> &label)
{
    m_label = label;
    setAccessibleName(shownText());
    // The new text may need another width, so the layout has to ask for the size hint again;
    // update() alone would only repaint.
    updateGeometry();
    update();
}

QString ShortcutField::shownText() const
{
    return m_label.value_or(QStringLiteral("Click to record"));
}

QSize ShortcutField::sizeHint() const
{
    const QFontMetricsF metrics(fieldFont(!m_label));
    // The 28 leaves 14 on each side of the centred text. A text 90.3 wide gives 118.3, rounded up
    // to 119 and raised to the minimum of 132; one 120.2 wide gives 149.
    const int width = int(std::ceil(metrics.horizontalAdvance(shownText()) + 28));
    return QSize(qMax(kFieldMinWidth, width), 34);
}

void ShortcutField::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    // Half a pixel in on each side, so the 1 pixel border falls on whole pixels and is not cut off
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kFieldRadius, kFieldRadius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.outline, 1));
    p.setBrush(colors.faintFill);
    p.drawRoundedRect(box, kFieldRadius, kFieldRadius);
    // Pressed takes precedence over hovered: the tint is 0.12 while down and 0.06 for hover alone.
    // Tint and ripple are painted before the label, so they never cover it.
    if (underMouse() || isDown()) {
        QColor layer = colors.accent;
        layer.setAlphaF(isDown() ? 0.12f : 0.06f);
        p.fillPath(shape, layer);
    }
    m_ripple->paint(p, shape, colors.accent);
    // The ring appears only when focus was last moved by keyboard, not after a mouse click. Inset
    // by 1, its 2 pixel line covers the outer 2 pixels, and the radius drops from 10 to 9 to
    // follow the corner.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colors.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kFieldRadius - 1,
                          kFieldRadius - 1);
    }
    p.setPen(m_label ? colors.accent : colors.textMuted);
    p.setFont(fieldFont(!m_label));
    p.drawText(QRectF(rect()), Qt::AlignCenter, shownText());
}

void ShortcutField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void ShortcutField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void ShortcutField::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click at once, on the press. Auto-repeat is excluded so that holding the
    // key does not fire click after click; other keys, such as Space, keep the base behaviour.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        // A key press has no pointer position, so the ripple starts from the middle.
        m_ripple->press(QRectF(rect()).center());
        m_ripple->release();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pictarra::app
