#pragma once

#include "app/theme/vesper_palette.h"

#include <QProxyStyle>

class QFrame;

namespace pictarra::app {

// The look of Qt's own widgets in both themes, on top of Fusion:
// - QPushButton: the filled button (primary background, stadium shape, "Urbanist" 600); a flat
//   QPushButton is the text button (accent text). Hover and press lay the text colour over the
//   button at 8 % and 12 %.
// - QRadioButton: accent when selected, muted otherwise; QCheckBox in the same colours.
// - QSlider: active track and thumb in the secondary colour, its 15 % overlay on hover, focus and
//   drag, inactive track in the faint fill.
// - QProgressBar: accent on a thin rounded track.
// - QFrame lines (makeDivider): one hairline pixel.
// - Tooltips: a surface pill with a hairline border, "Urbanist" 12 in the text colour.
// - Keyboard focus: a 2-pixel accent ring (a halo on radios, check boxes and slider thumbs).
// Colours come from the theme of each widget at paint time (VesperPalette::of), so a theme
// switch needs no new style.
class VesperStyle : public QProxyStyle
{
    Q_OBJECT
public:
    VesperStyle();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    void polish(QPalette &palette) override { QProxyStyle::polish(palette); }
    void polish(QApplication *app) override { QProxyStyle::polish(app); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

// A horizontal (or vertical) divider: one hairline pixel.
QFrame *makeDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

// The dialog surface: `surface` with corners of 20 and a hairline border.
void paintDialogPanel(QPainter &painter, const QRectF &rect, const VesperPalette &colors);

// The keyboard focus ring around a rounded shape: 2 pixels of accent just outside `shape`.
void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius,
                    const VesperPalette &colors);

} // namespace pictarra::app
