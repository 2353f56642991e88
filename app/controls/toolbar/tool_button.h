#pragma once

#include "app/controls/chrome/ripple_button.h"
#include "app/models/annotation.h"
#include "app/theme/vesper_palette.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <variant>

namespace pictarra::app {

class ProgressRing;
// What a toolbar or panel button shows.
namespace tool_icon {
// A rounded Material icon by name; `accent` draws it in the accent colour instead of the text
// colour (when the button is neither active nor dangerous); `mirrored` flips it left to right.
struct Glyph
{
    QString name;
    bool accent = false;
    bool mirrored = false;
    bool operator==(const Glyph &) const = default;
};
// The picture of a shape (ShapeGlyph).
struct Shape
{
    ShapeKind kind;
    ShapeFill fill;
    bool operator==(const Shape &) const = default;
};
// An 18-px disc of a colour inside a 2-px ring.
struct ColorDisc
{
    QRgb color;
    bool operator==(const ColorDisc &) const = default;
};
// A bar 20 px long and `width` high with round ends: a line width.
struct LineWidth
{
    double width;
    bool operator==(const LineWidth &) const = default;
};
// A 16-px progress spinner in place of an icon.
struct Spinner
{
    bool operator==(const Spinner &) const = default;
};
} // namespace tool_icon

using ToolIcon = std::variant<tool_icon::Glyph, tool_icon::Shape, tool_icon::ColorDisc,
                              tool_icon::LineWidth, tool_icon::Spinner>;

// The ring around colour discs on the toolbar: the text colour in the light theme, white in the
// dark.
QColor colorDiscRing(const VesperPalette &colors);

// Paints a colour disc of `diameter` centred in `box`, with a ring of `ringWidth` inside its edge.
void paintColorDisc(QPainter &painter, const QRectF &box, qreal diameter, const QColor &fill,
                    const QColor &ring, qreal ringWidth);

// The square buttons of the annotation toolbar and its panels. Active: the accent gradient with
// the dark icon colour; danger: red with a white icon; otherwise no background and the icon in
// the text colour (0.35 alpha when disabled). Hover and press lay the icon colour over the shape
// at 8 % and 12 %, with an ink ripple clipped to it. The tooltip shows after the pointer has
// rested 400 ms. Buttons do not take focus on a click, so the screen keeps the keyboard; Tab
// reaches them, and Space or Enter presses the focused one.
class ToolButton : public RippleButton
{
    Q_OBJECT
public:
    struct Look
    {
        int size; // square side
        qreal radius; // corner radius
        qreal iconSize; // Material glyphs
        qreal glyphSize; // shape pictures
    };

    static constexpr int kTooltipDelayMs = 400;

    ToolButton(Look look, QWidget *parent = nullptr);

    const ToolIcon &toolIcon() const { return m_icon; }
    bool isActive() const { return m_active; }
    bool isDanger() const { return m_danger; }
    // The colour the icon is drawn in now.
    QColor inkColor() const;
    // The spinner when the icon is one; null otherwise.
    ProgressRing *spinner() const;

    QSize sizeHint() const override { return QSize(m_look.size, m_look.size); }
    void paintOverhang(QPainter &painter) const override;

protected:
    void setFace(const ToolIcon &icon, bool active, bool danger);
    void setTooltipText(const QString &text);
    void setOnPressed(std::function<void()> onPressed);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintIcon(QPainter &painter, const QColor &ink) const;

    Look m_look;
    ToolIcon m_icon = tool_icon::Glyph {};
    bool m_active = false;
    bool m_danger = false;
    std::function<void()> m_onPressed;
    ProgressRing *m_spinner = nullptr;
    QTimer m_tooltipTimer;
};

} // namespace pictarra::app
