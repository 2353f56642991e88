/*
 * Shows a centred pill with a line of instructions and, when a callback is given, a button that
 * appears to lie inside it. The button is really a child of the pill's parent, so Qt does not
 * move, show or hide it along with the pill; placeInParent(), showEvent() and hideEvent() do that
 * instead. Whether the button exists is also the mode switch that text, padding and size consult.
 * Colours and fonts live in one style value that restyle() rebuilds on construction and on each
 * palette change, hands to the button and then uses to measure and place both.
 */
#include "app/controls/cover/capture_hint.h"

#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_palette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kButtonGap = 12;
constexpr int kButtonPaddingX = 12;
constexpr int kButtonPaddingY = 6;
constexpr int kButtonIconGap = 6;
constexpr double kIconSize = 16;

// Half the height as radius turns the short sides into half circles.
QPainterPath stadium(const QRectF &rect)
{
    QPainterPath path;
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A small filled pill button with an icon and a label.
class HintButton : public QAbstractButton
{
public:
    HintButton(QString icon, QString label, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(std::move(icon))
    {
        setText(label);
        setObjectName(QStringLiteral("fullScreenButton"));
        // The editor keeps the keyboard: Esc must still end the capture after a click here.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    void setStyle(const CaptureHintStyle &style)
    {
        // The fonts decide the size hint, so a new style needs new geometry as well as a repaint.
        m_style = style;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Across: 12 + 16 + 6 + label + 12, so 46 px plus the label. Down: the taller of icon and
        // label plus 12, so at least 28 px.
        const QFontMetricsF label(m_style.buttonLabel);
        const double width = kButtonPaddingX + kIconSize + kButtonIconGap +
            label.horizontalAdvance(text()) + kButtonPaddingX;
        const double height = std::max(kIconSize, label.height()) + 2 * kButtonPaddingY;
        // toSize() rounds to the nearest pixel and may round down; the extra pixel makes up for
        // it. A width of 100.4 becomes 100 and then 101, so the label still fits.
        return QSizeF(width, height).toSize() + QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = stadium(QRectF(rect()));
        painter.fillPath(shape, m_style.buttonFill);
        // The overlay is the text colour at low alpha, so it contrasts with the fill in either
        // theme.
        if (isDown() || underMouse()) {
            QColor overlay = m_style.buttonText;
            overlay.setAlphaF(isDown() ? 0.12 : 0.08);
            painter.fillPath(shape, overlay);
        }
        painter.setPen(m_style.buttonText);
        const QRectF icon(kButtonPaddingX, (height() - kIconSize) / 2, kIconSize, kIconSize);
        painter.setFont(m_style.buttonIcon);
        painter.drawText(icon, Qt::AlignCenter, m_icon);
        painter.setFont(m_style.buttonLabel);
        // The label starts at 12 + 16 + 6 = 34 px. The rectangle runs past the right edge, which
        // does not matter because the text is aligned left.
        const QRectF label(icon.right() + kButtonIconGap, 0, width(), height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_icon;
    CaptureHintStyle m_style;
};

} // namespace

// Gathers everything the pill and its button draw with. Measuring and painting both read the fonts
// from this one value, so they cannot drift apart.
CaptureHintStyle captureHintStyle(const QWidget *widget)
{
    const VesperPalette &palette = VesperPalette::of(widget);
    return {
        .card = palette.surface,
        .hairline = palette.hairline,
        .text = palette.textMuted,
        // The theme's filled button.
        .buttonFill = QColor::fromRgba(vesper::gradientStart),
        .buttonText = palette.isLight ? QColor(Qt::white) : QColor::fromRgba(vesper::onGradient),
        .label = urbanistFont(13, 500),
        .buttonLabel = urbanistFont(12, 600),
        .buttonIcon = materialIconFont(kIconSize),
    };
}

CaptureHint::CaptureHint(std::function<void()> onFullScreen, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("captureHint"));
    // Only a hint: a drag that starts on it selects like anywhere else. The button therefore
    // lies over the pill as its sibling rather than inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // From here on a non-null m_button stands for record mode; it has to be set before restyle(),
    // which passes the button its fonts and measures it.
    if (onFullScreen) {
        auto *button =
            new HintButton(materialIcon(u"fullscreen"), QStringLiteral("Full screen"), parent);
        // The pill is the connection's context, so the connection ends when the pill is destroyed.
        connect(button, &QAbstractButton::clicked, this,
                [onFullScreen = std::move(onFullScreen)] { onFullScreen(); });
        m_button = button;
    }
    restyle();
}

QString CaptureHint::text() const
{
    return m_button ? QStringLiteral("Drag to select the area to record  \u00B7  Esc to cancel")
                    : QStringLiteral("Drag to select an area  \u00B7  Esc to cancel");
}

QMargins CaptureHint::padding() const
{
    // The button brings its own padding, so the pill keeps just a narrow margin around it. With a
    // 28 px button the pill is at least 5 + 28 + 5 = 38 px high.
    return m_button ? QMargins(18, 5, 6, 5) : QMargins(18, 9, 18, 9);
}

QSize CaptureHint::sizeHint() const
{
    const QFontMetricsF metrics(m_style.label);
    const QMargins pad = padding();
    // In record mode a text of 300.2 px and a button of 100 px give 301 + 12 + 100, plus 18 and 6
    // of padding: 437 px.
    double width = std::ceil(metrics.horizontalAdvance(text()));
    double height = std::ceil(metrics.height());
    if (m_button) {
        const QSize button = m_button->sizeHint();
        width += kButtonGap + button.width();
        height = std::max<double>(height, button.height());
    }
    return QSize(int(width) + pad.left() + pad.right(), int(height) + pad.top() + pad.bottom());
}

void CaptureHint::placeInParent()
{
    // Works from the parent's width at the time of the call and does not follow later resizing, so
    // call it again when that width changes. Without a parent the pill goes to x = 0.
    const QSize size = sizeHint();
    const int parentWidth = parentWidget() ? parentWidget()->width() : size.width();
    setGeometry(QRect(QPoint((parentWidth - size.width()) / 2, int(kTop)), size));
    if (m_button) {
        const QSize button = m_button->sizeHint();
        // The button is positioned in the parent's coordinates, hence the pos() offset. It ends
        // one right padding short of the pill's edge and is centred in its height.
        m_button->setGeometry(QRect(pos() +
                                        QPoint(size.width() - padding().right() - button.width(),
                                               (size.height() - button.height()) / 2),
                                    button));
        // Siblings stack in order, so the button must be above the pill to be seen.
        m_button->raise();
    }
}

void CaptureHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hairline sits half a pixel in, so that it is one crisp pixel on a whole-pixel pill.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_style.hairline, 1));
    painter.setBrush(m_style.card);
    painter.drawPath(stadium(pill));
    painter.setPen(m_style.text);
    painter.setFont(m_style.label);
    const QMargins pad = padding();
    // Measured with the font it is drawn in; the spare pixel absorbs rounding, and the box stops
    // short of the button, which begins kButtonGap after the text.
    const double textWidth = QFontMetricsF(m_style.label).horizontalAdvance(text());
    painter.drawText(QRectF(pad.left(), 0, std::ceil(textWidth) + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CaptureHint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing or hiding a widget carries only its children along, and the button is not one of
    // them.
    if (m_button)
        m_button->show();
}

void CaptureHint::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_button)
        m_button->hide();
}

void CaptureHint::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle() sets neither palette nor font on the widget, so it does not trigger this event
    // again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// The order matters: the button needs the new fonts before placeInParent() asks for its size. The
// cast holds because m_button is only ever assigned a HintButton, and a null pointer stays null.
void CaptureHint::restyle()
{
    m_style = captureHintStyle(this);
    if (auto *button = static_cast<HintButton *>(m_button))
        button->setStyle(m_style);
    if (parentWidget())
        placeInParent();
    update();
}

} // namespace pictarra::app
