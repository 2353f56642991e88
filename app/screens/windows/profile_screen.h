#pragma once

#include "app/screens/windows/window_screen.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <functional>

namespace pictarra::app {

class StyledText;

// The local profile: avatar, the display name with a way to change it, and the invitation to
// sign in (accounts are not there yet).
class ProfileScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString displayName;
    };
    struct Actions
    {
        std::function<void(const QString &)> onRename;
        std::function<void()> onBack;
    };

    ProfileScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    // Asks for a new name and hands it to onRename.
    QCoro::Task<> rename();
    // "Guest" while the name is empty.
    QString shownName() const;

private:
    Inputs m_inputs;
    Actions m_actions;
    StyledText *m_name;
};

// An 84 × 84 circle in the accent gradient; 3 pixels in, a dark teal circle with the white mark.
class Avatar : public QWidget
{
    Q_OBJECT
public:
    explicit Avatar(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(84, 84); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_mark;
};

} // namespace pictarra::app
