/*
 * Paints and runs the parts of the settings window that show a choice: tab chips, section headings
 * and the theme pill. SelectableChip holds the selected flag and one animation, and both kinds of
 * chip paint from its selection() value, so a change goes from setSelected() through the animation
 * to a repaint. TabBar and ThemeSelector mark the clicked chip first and then call the owner's
 * callback. Their setters do not call it back, so an owner may use them from inside the callback
 * without a loop.
 */
#include "app/screens/windows/settings_parts.h"

#include "app/controls/chrome/glass_container.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/shadow_painter.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kTabMs = 160;
constexpr int kThemeMs = 180;

QColor blend(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Qt sets this attribute on the window once focus is moved with the keyboard, so focus gained in a
// window used by mouse alone draws no ring.
bool keyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// One chip of the tab bar.
class TabChip : public SelectableChip
{
public:
    explicit TabChip(const QString &text)
        : SelectableChip(text, kTabMs)
    { }

    QSize sizeHint() const override
    {
        // Measured at weight 600 even though an unselected chip paints at 500, so a change of tab
        // does not resize chips and shift their neighbours.
        const QFontMetricsF metrics(outfitFont(13, 600));
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 28)),
                     int(std::ceil(metrics.height() + 14)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VesperPalette &colors = VesperPalette::of(this);
        const qreal t = selection();
        // Inset by one pixel so that the 2-pixel focus outline, centred on this edge, is not
        // clipped by the widget.
        const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = shape.height() / 2;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (t > 0) {
            p.setBrush(withAlpha(colors.selectionFill, t));
            p.drawRoundedRect(shape, radius, radius);
        }
        if (underMouse() && !isSelected()) {
            p.setBrush(withAlpha(colors.text, 0.05));
            p.drawRoundedRect(shape, radius, radius);
        }
        if (keyboardFocus(this)) {
            p.setPen(QPen(colors.accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(shape, radius, radius);
        }
        p.setPen(blend(colors.textMuted, colors.text, t));
        p.setFont(outfitFont(13, isSelected() ? 600 : 500));
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// One segment of the theme selector.
class ThemeSegment : public SelectableChip, public Overhanging
{
public:
    ThemeSegment(const QString &icon, const QString &text)
        : SelectableChip(text, kThemeMs)
        , m_icon(icon)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(urbanistFont(13, 600));
        return QSize(int(std::ceil(15 + 8 + metrics.horizontalAdvance(text()) + 32)), 40);
    }

    // The glow reaches past the segment's rectangle, where its own paintEvent would be clipped, so
    // it is drawn with a painter from outside. That painter has to be in this segment's
    // coordinates, as the shadow is placed on rect().
    void paintOverhang(QPainter &painter) const override
    {
        const qreal t = selection();
        if (t <= 0)
            return;
        BoxShadow shadow = accentGlow();
        shadow.color = withAlpha(shadow.color, t);
        paintBoxShadow(painter, QRectF(rect()), height() / 2.0, shadow);
    }
    qreal overhangReach() const override { return shadowReach(accentGlow()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VesperPalette &colors = VesperPalette::of(this);
        const qreal t = selection();
        const QRectF shape(rect());
        const qreal radius = shape.height() / 2;
        const QColor onGradient = QColor::fromRgba(vesper::onGradient);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (t > 0) {
            p.setOpacity(t);
            p.setBrush(accentGradient(shape));
            p.drawRoundedRect(shape, radius, radius);
            // Back to full opacity, or the hover layer, focus ring, icon and text below would be
            // faded by t too.
            p.setOpacity(1);
        }
        if (underMouse() && !isSelected()) {
            p.setBrush(withAlpha(colors.text, 0.06));
            p.drawRoundedRect(shape, radius, radius);
        }
        if (keyboardFocus(this)) {
            p.setPen(QPen(isSelected() ? onGradient : colors.accent, 2));
            p.setBrush(Qt::NoBrush);
            // The radius shrinks by the same 2 pixels as the inset, which keeps the ring parallel
            // to the pill: at height 40 the shape has radius 20 and the ring 18.
            p.drawRoundedRect(shape.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        }
        const QFont font = urbanistFont(13, 600);
        const QFontMetricsF metrics(font);
        // Icon, gap and text are centred as one block: at width 140 with a text 57 wide the
        // content is 80, so the icon starts at 30 and the text at 53.
        const qreal content = 15 + 8 + metrics.horizontalAdvance(text());
        const qreal x = (width() - content) / 2;
        const qreal midY = height() / 2.0;
        p.setPen(blend(colors.textMuted, onGradient, t));
        p.setFont(materialIconFont(15));
        p.drawText(QRectF(x, midY - 7.5, 15, 15), Qt::AlignCenter, materialIcon(m_icon));
        p.setPen(blend(colors.text, onGradient, t));
        p.setFont(font);
        // A point given to drawText is the baseline. With ascent 12, descent 4 and midY 20 it lies
        // at 24, so the line spans 12 to 28 and is centred.
        p.drawText(QPointF(x + 23, midY + (metrics.ascent() - metrics.descent()) / 2), text());
    }

    bool event(QEvent *event) override
    {
        // The glow lies outside this widget, so the repaint Qt does for the widget itself does not
        // cover it when the segment moves or changes size.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            updateOverhang(this);
        return SelectableChip::event(event);
    }

private:
    QString m_icon;
};

} // namespace

SelectableChip::SelectableChip(const QString &text, int durationMs, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(0.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] {
        update();
        updateOverhang(this);
    });
}

void SelectableChip::setSelected(bool selected, bool animate)
{
    // While an animation runs, a call for the same state still goes on, so one with `animate`
    // false can cut it short and settle the chip at once.
    if (selected == m_selected && m_animation.state() != QAbstractAnimation::Running)
        return;
    // Read before the flag and the animation change, as selection() depends on both. A chip
    // deselected at 0.4 on its way to 1 runs from 0.4 back to 0 and does not jump.
    const qreal from = selection();
    m_selected = selected;
    m_animation.stop();
    m_animation.setStartValue(animate ? from : (selected ? 1.0 : 0.0));
    m_animation.setEndValue(selected ? 1.0 : 0.0);
    if (animate)
        m_animation.start();
    update();
    updateOverhang(this);
}

qreal SelectableChip::selection() const
{
    // The animation's value counts only while it runs; at rest the flag alone decides, which is
    // what makes an unanimated change show at once.
    if (m_animation.state() == QAbstractAnimation::Running)
        return m_animation.currentValue().toReal();
    return m_selected ? 1.0 : 0.0;
}

void SelectableChip::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

TabBar::TabBar(const QStringList &labels, int current, std::function<void(int)> onPick,
               QWidget *parent)
    : QWidget(parent)
    , m_current(current)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new TabChip(labels[i]);
        chip->setObjectName(QStringLiteral("tab:") + labels[i]);
        chip->setSelected(i == current, false);
        connect(chip, &QAbstractButton::clicked, this, [this, i, onPick] {
            // Marked before the callback, so current() already gives the new index inside
            // `onPick`.
            setCurrent(i);
            if (onPick)
                onPick(i);
        });
        row->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    row->addStretch(1);
}

void TabBar::setCurrent(int index)
{
    m_current = index;
    for (int i = 0; i < m_chips.size(); ++i)
        static_cast<TabChip *>(m_chips[i])->setSelected(i == index, true);
}

SectionLabel::SectionLabel(const QString &icon, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize SectionLabel::sizeHint() const
{
    // The width comes from the light palette's heading font, while paintEvent takes the font of
    // the palette in use; the text fits as long as both share one font.
    const QFontMetricsF metrics(VesperPalette::light().eyebrow().font);
    return QSize(int(std::ceil(14 + 8 + metrics.horizontalAdvance(m_text))),
                 int(std::ceil(qMax(14.0, metrics.height()))));
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const TextStyle eyebrow = colors.eyebrow();
    const QFontMetricsF metrics(eyebrow.font);
    const qreal midY = height() / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(eyebrow.color);
    p.setFont(materialIconFont(14));
    p.drawText(QRectF(0, midY - 7, 14, 14), Qt::AlignCenter, materialIcon(m_icon));
    p.setFont(eyebrow.font);
    p.drawText(QPointF(22, midY + (metrics.ascent() - metrics.descent()) / 2), m_text);
}

ThemeSelector::ThemeSelector(ThemeMode mode, std::function<void(ThemeMode)> onPick, QWidget *parent)
    : QWidget(parent)
{
    struct Segment
    {
        ThemeMode mode;
        const char *icon;
        const char *text;
    };
    // This order has to match the array in setMode(), which pairs segments with modes by index
    // alone.
    const Segment order[] = { { ThemeMode::system, "desktop_windows", "System" },
                              { ThemeMode::light, "light_mode", "Light" },
                              { ThemeMode::dark, "dark_mode", "Dark" } };
    auto *row = new QWidget;
    auto *segments = new QHBoxLayout(row);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(4);
    for (const Segment &s : order) {
        auto *segment = new ThemeSegment(QString::fromLatin1(s.icon), QString::fromLatin1(s.text));
        segment->setObjectName(QStringLiteral("theme:") + QString::fromLatin1(s.text));
        segment->setSelected(s.mode == mode, false);
        connect(segment, &QAbstractButton::clicked, this, [this, m = s.mode, onPick] {
            setMode(m);
            if (onPick)
                onPick(m);
        });
        segments->addWidget(segment, 1);
        m_segments.append(segment);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GlassContainer(row, { .padding = QMargins(4, 4, 4, 4), .radius = 100 }));
}

void ThemeSelector::setMode(ThemeMode mode)
{
    const ThemeMode modes[] = { ThemeMode::system, ThemeMode::light, ThemeMode::dark };
    for (int i = 0; i < m_segments.size(); ++i)
        static_cast<ThemeSegment *>(m_segments[i])->setSelected(modes[i] == mode, true);
}

} // namespace pictarra::app
