/*
 * Lays out the picker and keeps its parts in step with one HSV colour. A pointer position from the
 * square or the strip goes through the model's pick functions into that colour, and refresh() then
 * hands the result to every part that shows it. The colour is kept as HSV and turned into a QColor
 * on demand, so dragging to black or grey does not lose the hue or move the strip's knob.
 */
#include "app/controls/color_picker/color_picker_panel.h"

#include "app/controls/color_picker/color_picker_controls.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kPadding = 16;

// A line of text in one of the palette's named colours, read at paint time so that it follows
// the theme.
class PaletteText : public QWidget
{
public:
    // The colour is a pointer to a palette member, not a value, so each paint looks it up in the
    // current palette.
    PaletteText(const QString &text, const QFont &font, QColor VesperPalette::*color)
        : m_font(font)
        , m_color(color)
    {
        setText(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        m_text = text;
        // The text is painted by hand, so assistive tools can read it only through the accessible
        // name.
        setAccessibleName(text);
        // The size hint depends on the text, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        // Rounded up, so that a fractional width does not cut the last letter.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))),
                     int(std::ceil(metrics.height())));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(m_font);
        p.setPen(VesperPalette::of(this).*m_color);
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    QColor VesperPalette::*m_color;
};

// Sets a widget 8 px further in, at the left of its row. The row has no parent yet: the caller
// must add it to a layout, which also gives the widget its parent.
QHBoxLayout *padded(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(HueStrip::kOverhang, 0, HueStrip::kOverhang, 0);
    row->setSpacing(0);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

} // namespace

ColorPickerPanel::ColorPickerPanel(const QColor &initial, QWidget *parent)
    : QWidget(parent)
    , m_hsv(HsvColor::fromColor(initial))
{
    setObjectName(QStringLiteral("colorPicker"));
    // The hue strip's knob may stick out into the padding: the sides are laid out 8 px in, and
    // every row but the strip another 8.
    const int side = kPadding - HueStrip::kOverhang;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(side, kPadding, side, kPadding);
    column->setSpacing(0);

    column->addLayout(padded(new PaletteText(QStringLiteral("Pick a colour"), urbanistFont(14, 600),
                                             &VesperPalette::text)));
    column->addSpacing(12);
    m_square = new SaturationValueSquare(
        [this](QPointF position, QSizeF size) { pickSaturationValue(position, size); });
    column->addLayout(padded(m_square));
    column->addSpacing(12);
    m_strip = new HueStrip([this](double x) { pickHue(x); });
    column->addWidget(m_strip);
    column->addSpacing(14);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(HueStrip::kOverhang, 0, HueStrip::kOverhang, 0);
    row->setSpacing(0);
    m_preview = new ColorPreviewDisc;
    row->addWidget(m_preview);
    row->addSpacing(10);
    // Starts empty; refresh() fills it in at the end of the constructor.
    m_hex = new PaletteText({}, urbanistFont(12, 400, 1), &VesperPalette::textMuted);
    row->addWidget(m_hex);
    // Takes up the slack when the hex code changes width, so the buttons stay in place.
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    // An auto-default button is clicked by Enter while it has the focus, even outside a dialog.
    // Without this, Enter on Cancel would travel up to the popup, which reads it as "Use".
    m_cancel->setAutoDefault(true);
    row->addWidget(m_cancel);
    row->addSpacing(4);
    m_use = new QPushButton(QStringLiteral("Use"));
    m_use->setObjectName(QStringLiteral("use"));
    m_use->setAutoDefault(true);
    m_use->setDefault(true);
    row->addWidget(m_use);
    column->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, [this] { emit cancelled(); });
    // The colour is read at the moment of the click, so it includes the last pick.
    connect(m_use, &QPushButton::clicked, this, [this] { emit used(color()); });
    setFixedWidth(2 * kPadding + SaturationValueSquare::kWidth);
    // Must come last, since it writes to the square, the strip, the disc and the hex text.
    refresh();
}

QString ColorPickerPanel::hexText() const
{
    // The cast holds because the constructor puts only a PaletteText in m_hex, whose type is local
    // to this source.
    return static_cast<PaletteText *>(m_hex)->text();
}

void ColorPickerPanel::pickSaturationValue(QPointF position, QSizeF size)
{
    // The qualifier is needed: the member of the same name hides the model's function.
    m_hsv = app::pickSaturationValue(m_hsv, position, size);
    refresh();
}

void ColorPickerPanel::pickHue(double x)
{
    // Uses the rainbow's 248 px, not the widget's 264, because x is measured from the rainbow's
    // left end.
    m_hsv = app::pickHue(m_hsv, x, HueStrip::kStripWidth);
    refresh();
}

void ColorPickerPanel::refresh()
{
    const QColor current = color();
    m_square->setColor(m_hsv.hue, m_hsv.saturation, m_hsv.value);
    m_strip->setHue(m_hsv.hue);
    m_preview->setColor(current);
    static_cast<PaletteText *>(m_hex)->setText(hexCode(current));
}

} // namespace pictarra::app
