#pragma once

#include "app/controls/recording/ink_button.h"

namespace pictarra::app {

// The set-up bar's toggle: a round icon button marked selected (checked) while on, its icon
// the on-icon in the accent colour or the off-icon muted, with a tooltip for each state.
class SetupToggle : public InkButton
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString onIcon;
        QString offIcon;
        QString onTooltip;
        QString offTooltip;
        bool value = false;
        std::function<void(bool)> onChanged;
    };

    explicit SetupToggle(Inputs inputs, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_inputs.value; }
    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;
    QColor ink(const VesperPalette &colors) const override;
    // The value comes from the inputs only: a click reports the opposite, it flips nothing.
    void nextCheckState() override { }

private:
    Inputs m_inputs;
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
