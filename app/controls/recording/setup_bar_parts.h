#pragma once

#include "app/controls/recording/option_toggle.h"

namespace pictarra::app {

// An on/off option as a round icon button, marked selected (checked) while on, its caption as
// its tooltip.
class SetupToggle : public OptionToggle
{
    Q_OBJECT
public:
    explicit SetupToggle(Inputs inputs, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;
    QColor ink(const VesperPalette &colors) const override { return iconColor(colors); }
    void showValue() override { setToolTip(caption()); }
    // The value comes from the inputs only: a click reports the opposite, it flips nothing.
    void nextCheckState() override { }
};

// "Record": a record icon and the text, white on red, in a stadium.
class RecordButton : public InkButton
{
    Q_OBJECT
public:
    explicit RecordButton(std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBackground(QPainter &painter, const VesperPalette &colors) override;
    void paintFace(QPainter &painter, const VesperPalette &colors) override;
    QColor ink(const VesperPalette &) const override { return Qt::white; }
};

} // namespace pictarra::app
