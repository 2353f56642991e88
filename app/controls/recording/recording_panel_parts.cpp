/*
 * Provides the widgets a settings panel is put together from: headings, rows, cards of rows,
 * drop-downs and shortcut controls. Labels and callbacks are handed in, and a pick or button press
 * goes out through its callback. A card works out the dividers between its rows again when a row
 * is shown or hidden through setRowVisible, so rows must not be hidden directly. Size hints and
 * painting use the same offsets and must be changed as a pair.
 */
#include "app/controls/recording/recording_panel_parts.h"

#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/styled_text.h"
#include "app/controls/recording/option_menu.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kRowHeight = 48;
constexpr int kLabelColumn = 170;
constexpr qreal kArrowSize = 18;

} // namespace

RecordingSectionLabel::RecordingSectionLabel(const QString &icon, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_text(text)
{
    setObjectName(QStringLiteral("label:") + text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize RecordingSectionLabel::sizeHint() const
{
    const TextStyle style = VesperPalette::of(this).eyebrow();
    const QFontMetricsF metrics(style.font);
    // 22 for the icon and gap, then the text, then 4 spare: a 60-wide text gives 86. The height
    // never drops below 16, which leaves room for the 14-high icon.
    return QSize(int(std::ceil(14 + 8 + metrics.horizontalAdvance(m_text))) + 4,
                 int(std::ceil(std::max<qreal>(16, metrics.height()))));
}

void RecordingSectionLabel::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const TextStyle style = colors.eyebrow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, QRectF(0, 0, 14, height()), m_icon, 14, colors.accent);
    p.setPen(colors.accent);
    p.setFont(style.font);
    p.drawText(QRectF(14 + 8, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_text);
}

PanelRow::PanelRow(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_control(control)
{
    setObjectName(QStringLiteral("row:") + label);
    setMinimumHeight(kRowHeight);
    // As high as its content: a tall window leaves the space below the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 8, 4);
    layout->setSpacing(0);
    auto *title = new StyledText(label, { .font = urbanistFont(13), .elide = true });
    title->setFixedWidth(kLabelColumn);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addWidget(control, 1, Qt::AlignVCenter);
}

// Takes the rows in display order and makes one divider for each row after the first, which gives
// the index rule placeDividers relies on. Adding rows and dividers to the layout also makes the
// column their parent.
PanelCard::PanelCard(QList<PanelRow *> rows, QWidget *parent)
    : GlassContainer(nullptr, { .padding = QMargins(0, 4, 0, 4), .radius = 20, .blur = 14 }, parent)
    , m_rows(std::move(rows))
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i > 0) {
            QFrame *divider = makeDivider();
            m_dividers.append(divider);
            layout->addWidget(divider);
        }
        layout->addWidget(m_rows[i]);
    }
    setChild(column);
}

void PanelCard::setRowVisible(PanelRow *row, bool visible)
{
    row->setVisible(visible);
    placeDividers();
}

// A divider shows when its own row is shown and at least one row above it is. With rows A, B, C
// and B hidden, the line above B goes and the one above C stays; with only A hidden, the line
// above B goes, so the card never starts with a line.
void PanelCard::placeDividers()
{
    // isHidden tells only whether the row itself was hidden; isVisible would also be false for
    // every row as long as the window is not yet shown.
    bool shownAbove = !m_rows.isEmpty() && !m_rows.front()->isHidden();
    for (int i = 1; i < m_rows.size(); ++i) {
        const bool shown = !m_rows[i]->isHidden();
        m_dividers[i - 1]->setVisible(shown && shownAbove);
        shownAbove = shownAbove || shown;
    }
}

Dropdown::Dropdown(QWidget *parent)
    : InkButton([this] { openMenu(); }, 10, parent)
{
    setFont(urbanistFont(13));
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // There is nothing to pick until setItems brings an action.
    setEnabled(false);
}

// Replaces the list, the current index and the action together. An empty onPick disables the
// control and takes it out of the focus order. An index outside the list is allowed: currentLabel
// then gives an empty text.
void Dropdown::setItems(QStringList labels, int current, std::function<void(int)> onPick)
{
    m_labels = std::move(labels);
    m_current = current;
    m_onPick = std::move(onPick);
    setEnabled(bool(m_onPick));
    setFocusPolicy(m_onPick ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(currentLabel());
    updateGeometry();
    update();
}

QSize Dropdown::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(currentLabel());
    // 46 more than the text, the same amount paintFace takes off the width, so a label at its
    // hinted width is not shortened.
    return QSize(int(std::ceil(12 + text + 8 + kArrowSize + 8)), 40);
}

QSize Dropdown::minimumSizeHint() const
{
    // Lets a layout squeeze the control below its label's width; at 96 the text has 50 left and is
    // elided when longer.
    return QSize(96, 40);
}

void Dropdown::openMenu()
{
    if (!m_onPick || m_labels.isEmpty())
        return;
    // The menu gets a copy of the action because a pick may lead to setItems, which replaces
    // m_onPick while it is still running. The menu is at least as wide as this control.
    auto *menu = new OptionMenu(
        m_labels, m_current,
        [onPick = m_onPick](int index) {
            if (onPick)
                onPick(index);
        },
        { .font = urbanistFont(13), .radius = 12, .minimumWidth = width() }, this);
    m_menu = menu;
    menu->popUp();
}

void Dropdown::paintFace(QPainter &p, const VesperPalette &colors)
{
    const qreal arrowLeft = width() - 8 - kArrowSize;
    const QRectF text(12, 0, arrowLeft - 12 - 8, height());
    p.setPen(colors.text);
    p.setFont(font());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(currentLabel(), Qt::ElideRight, text.width()));
    drawIcon(p, QRectF(arrowLeft, 0, kArrowSize, height()), QStringLiteral("arrow_drop_down"),
             kArrowSize, colors.textMuted);
}

// The stadium that shows a shortcut or "None".
class HotKeyControl::Pill : public QWidget
{
public:
    Pill() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    void setLabel(const std::optional<QString> &label)
    {
        m_label = label;
        updateGeometry();
        update();
    }
    QString text() const { return m_label.value_or(QStringLiteral("None")); }
    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 28, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VesperPalette &colors = VesperPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so the 1-wide outline falls on whole pixels instead of being spread
        // over two or cut at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(colors.outline, 1));
        p.setBrush(colors.faintFill);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(m_label ? colors.accent : colors.textMuted);
        p.setFont(font());
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    std::optional<QString> m_label;
};

HotKeyControl::HotKeyControl(std::function<void()> onRecord, std::function<void()> onClear,
                             QWidget *parent)
    : QWidget(parent)
    , m_pill(new Pill)
    , m_record(new QPushButton)
    , m_clear(new IconButton(QStringLiteral("close"), std::move(onClear),
                             { .iconSize = 18,
                               .color = &VesperPalette::textMuted,
                               .tooltip = QStringLiteral("No shortcut") }))
{
    m_pill->setFont(outfitFont(12.5, 600));
    m_pill->setObjectName(QStringLiteral("pill"));
    m_record->setObjectName(QStringLiteral("set"));
    m_record->setFlat(true);
    m_record->setFont(urbanistFont(13, 600));
    m_record->setFixedHeight(36);
    connect(m_record, &QPushButton::clicked, this, [onRecord = std::move(onRecord)] {
        if (onRecord)
            onRecord();
    });
    m_clear->setObjectName(QStringLiteral("clear"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_pill, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_record, 0, Qt::AlignVCenter);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
    // Starts in the no-shortcut state, so the pill, the button text and the clear button agree
    // before the owner sets anything.
    setLabel(std::nullopt);
}

void HotKeyControl::setLabel(const std::optional<QString> &label)
{
    m_pill->setLabel(label);
    m_record->setText(label ? QStringLiteral("Change") : QStringLiteral("Set"));
    m_clear->setEnabled(label.has_value());
    m_clear->setFocusPolicy(label ? Qt::StrongFocus : Qt::NoFocus);
}

QString HotKeyControl::pillText() const
{
    return m_pill->text();
}

} // namespace pictarra::app
