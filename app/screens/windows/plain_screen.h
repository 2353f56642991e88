#pragma once

#include "app/screens/screen.h"

#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pictarra::app {

// A plain screen: a heading, an optional line of text and one button per action. Used by the
// small windows until their designed layouts exist.
class PlainScreen : public Screen
{
    Q_OBJECT
public:
    struct Button
    {
        QString label;
        std::function<void()> onPressed;
    };

    PlainScreen(const QString &heading, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setButtons(std::vector<Button> buttons);

private:
    QLabel *m_text = nullptr;
    QVBoxLayout *m_buttons = nullptr;
};

} // namespace pictarra::app
