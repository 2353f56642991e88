/*
 * Turns a QLineEdit into a bare text that sizes itself to its content and reports what the user
 * wants through signals, leaving it to the owner to act on them. update() turns the inputs into
 * font and palette and then refits the box, as does every change of text. While the field is shown
 * it filters the whole application's events, so that a press elsewhere in its window clears the
 * focus; the resulting focusOutEvent() emits focusLost before the press reaches its target.
 */
#include "app/controls/cover/inline_text_field.h"

#include "app/controls/annotation/annotation_fonts.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

// The caret's width is a style metric; the field's own style answers it and leaves everything
// else to Fusion, which draws a frameless line edit as text on its base colour.
class CaretStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the Fusion instance it is given.
    CaretStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // fitWidth() reserves the same constant, so a caret after the last glyph stays inside the
        // field.
        if (metric == PM_TextCursorWidth)
            return InlineTextField::kCaretWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A line edit keeps 2 px left and right and 1 px above its text; these margins take them back,
// so the text's box starts at the field's top-left like a committed text's.
constexpr QMargins kLineEditInset(-2, -1, -2, -1);

} // namespace

InlineTextField::InlineTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("inlineTextField"));
    auto *style = new CaretStyle;
    // setStyle() does not take ownership; as a child of the field the style is deleted with it.
    style->setParent(this);
    setStyle(style);
    setFrame(false);
    setTextMargins(kLineEditInset);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(std::lround(0.7 * 255))));
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
    connect(this, &QLineEdit::textChanged, this, &InlineTextField::fitWidth);
    connect(this, &QLineEdit::returnPressed, this, &InlineTextField::submitted);
    // Applies the default inputs, so the field has a valid font, colour and size before the owner
    // sets its own.
    update(m_inputs);
}

InlineTextField::~InlineTextField()
{
    // When QWidget's destructor hides a visible field, the hideEvent() override is already out of
    // reach, so the filter is removed here.
    if (m_watching)
        qApp->removeEventFilter(this);
}

void InlineTextField::update(const Inputs &inputs)
{
    m_inputs = inputs;
    QFont font;
    font.setFamily(annotationTextFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::DemiBold);
    // Qt rejects pixel sizes of zero or less, so very small inputs end at 1.
    font.setPixelSize(std::max(1, int(std::lround(inputs.fontSize))));
    setFont(font);
    QPalette colors = palette();
    const QColor color = QColor::fromRgba(inputs.color);
    // Both groups get the same colours, so the text looks the same when the window loses
    // activation.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        colors.setColor(group, QPalette::Text, color);
        colors.setColor(group, QPalette::Base, Qt::transparent);
        colors.setColor(group, QPalette::Window, Qt::transparent);
    }
    setPalette(colors);
    fitWidth();
}

void InlineTextField::fitWidth()
{
    const QFontMetricsF metrics(font());
    // Room for the caret plus one spare pixel: 57.2 px of text needs 60.2 and gets 61, while empty
    // text gets the minimum of 60. Beyond the maximum the line edit scrolls.
    const double content = metrics.horizontalAdvance(text()) + kCaretWidth + 1;
    const int width = std::clamp(int(std::ceil(content)), kMinimumWidth, kMaximumWidth);
    setFixedSize(width, int(std::ceil(metrics.height())));
}

void InlineTextField::keyPressEvent(QKeyEvent *event)
{
    // Esc with a modifier goes to the line edit. Repeats of a held Esc are swallowed, so it
    // cancels once and does not reach the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            emit cancelled();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InlineTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit focusLost();
}

void InlineTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Show events can come again without a hide handled in between; the flag mirrors whether the
    // filter is installed.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void InlineTextField::hideEvent(QHideEvent *event)
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QLineEdit::hideEvent(event);
}

bool InlineTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The filter also sees QWindow and other objects, hence the widget check before the cast.
    if (event->type() == QEvent::MouseButtonPress && hasFocus() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Presses in other windows, such as the field's context menu, are left alone. The press
        // itself is not consumed and goes on to its target after the focus has been cleared.
        if (widget != this && widget->window() == window() && !isAncestorOf(widget))
            clearFocus();
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace pictarra::app
