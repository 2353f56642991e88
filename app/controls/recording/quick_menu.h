#pragma once

#include "app/controls/recording/ink_button.h"
#include "app/controls/recording/option_menu.h"

#include <QList>
#include <QPointer>

namespace pictarra::app {


// A drop-down over whole numbers: a flat button showing its icon (accent), the current value's
// label and a drop-down arrow, with a tooltip. A click opens a menu of the values, each 48 high
// and labelled by `labelFor`; choosing one calls `onChosen` with it, dismissing changes nothing.
// Without an icon the face shows only the label and the arrow.
class QuickMenu : public InkButton
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString icon; // empty: none
        QString label; // the current value's
        QString tooltip;
        QList<int> values;
        std::function<QString(int)> labelFor;
        std::function<void(int)> onChosen;
    };

    explicit QuickMenu(Inputs inputs, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    const QString &label() const { return m_inputs.label; }

    // The open menu; null while none is open.
    OptionMenu *menu() const { return m_menu; }
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;

private:
    Inputs m_inputs;
    QPointer<OptionMenu> m_menu;
};

} // namespace pictarra::app
