/*
 * Shows a recording's state and passes presses on its two buttons to the caller's callbacks. The
 * bar keeps no recording state beyond the last inputs: update() stores them and brings the label,
 * pause button and dot into line, and a press changes nothing shown until new inputs arrive.
 * controlsBarRect() is separate arithmetic that computes the bar's place and moves no widget.
 */
#include "app/controls/recording/controls_bar.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/icon_button.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_palette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace pictarra::app {

namespace {

constexpr double kEdge = 8; // kept free along the window's edges
constexpr double kGap = 12; // between the region and the bar

// Holds a reference to its bar and asks it for the colour at each paint, so the bar only has to
// schedule a repaint when its state changes. Mouse events pass through it.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(const ControlsBar &bar)
        : m_bar(bar)
    {
        setFixedSize(10, 10);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_bar.dotColor());
        p.drawEllipse(QRectF(rect()));
    }

private:
    const ControlsBar &m_bar;
};

// The red round stop button with its white icon.
class StopButton : public QAbstractButton
{
public:
    explicit StopButton(std::function<void()> onPressed)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Stop and save"));
        setAccessibleName(toolTip());
        // A click on the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
            if (onPressed)
                onPressed();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = QColor::fromRgba(vesper::red);
        if (isDown())
            fill = fill.darker(115);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        p.setFont(materialIconFont(20));
        p.drawText(QRectF(rect()), Qt::AlignCenter, materialIcon(u"stop"));
    }
};

} // namespace

ControlsBar::ControlsBar(Inputs inputs, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setFixedSize(kSize.toSize());
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 6, 0);
    layout->setSpacing(0);
    m_dot = new StatusDot(*this);
    layout->addWidget(m_dot);
    layout->addSpacing(10);
    m_label = new QLabel;
    m_label->setFont(outfitFont(15, 600));
    m_label->setMinimumWidth(0);
    // The label's text has no say in the row's width, so a long one cannot push the buttons out.
    // Of the 236 pixels, margins (22), dot (10), spacing (10) and stop button (36) leave 158 for
    // the label and the pause button.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_label, 1);
    IconButton::Options pauseOptions;
    pauseOptions.color = &VesperPalette::text;
    m_pause = new IconButton(QStringLiteral("pause"), std::move(actions.togglePause), pauseOptions);
    layout->addWidget(m_pause);
    m_stop = new StopButton(std::move(actions.stop));
    layout->addWidget(m_stop);
    GlassContainer::Options glass;
    glass.padding = {};
    glass.radius = 24;
    m_glass = new GlassContainer(row, glass, this);
    m_glass->setGeometry(rect());
    // Comes last because update() uses the label, the pause button and the dot.
    update(m_inputs);
}

void ControlsBar::update(const Inputs &inputs)
{
    m_inputs = inputs;
    const VesperPalette &colors = VesperPalette::of(this);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, colors.text);
    m_label->setPalette(palette);
    // One line, cut with an ellipsis where the bar is too narrow for it.
    m_label->setText(m_label->fontMetrics().elidedText(inputs.label, Qt::ElideRight,
                                                        std::max(0, m_label->width())));
    m_label->setToolTip(inputs.details);
    m_pause->setIcon(inputs.paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"));
    const QString pauseTip = inputs.paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    m_pause->setToolTip(pauseTip);
    m_pause->setAccessibleName(pauseTip);
    // Stop stays usable in every state; only pausing needs a running recorder.
    m_pause->setEnabled(inputs.recording);
    m_dot->update();
}

QColor ControlsBar::dotColor() const
{
    // Checked before `paused`, so a bar that is not recording shows the muted colour even if
    // `paused` is set.
    if (!m_inputs.recording)
        return VesperPalette::of(this).textMuted;
    return QColor::fromRgba(m_inputs.paused ? vesper::amber : vesper::red);
}

QRectF controlsBarRect(const QRectF &region, QSizeF window)
{
    const double w = ControlsBar::kSize.width();
    const double h = ControlsBar::kSize.height();
    // The inner max() keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. In a window narrower than 252 (236 plus two edges of 8) the bar stays at 8.
    const double left =
        std::clamp(region.center().x() - w / 2, kEdge, std::max(kEdge, window.width() - w - kEdge));
    double top;
    // Room below means 12 + 48 + 8 = 68 under the region. In a window 1080 high, a region ending
    // at 700 puts the bar at 712. One from 430 to 1030 would need 1098, so the bar goes above at
    // 370. One filling the height fits neither way and gets 1080 - 48 - 16 = 1016, inside the
    // region.
    if (region.bottom() + kGap + h + kEdge <= window.height())
        top = region.bottom() + kGap;
    else if (region.top() - kGap - h >= kEdge)
        top = region.top() - kGap - h;
    else
        top = region.bottom() - h - 16;
    return QRectF(left, top, w, h);
}

} // namespace pictarra::app
