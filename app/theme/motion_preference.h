#pragma once

#include <QObject>

namespace pictarra::plugins {
class Appearance;
}

namespace pictarra::app {

// Whether the desktop asks programs to leave animations out (its "reduce animations" or
// accessibility setting). Animated controls stop and show a still picture while it is set.
class MotionPreference : public QObject
{
    Q_OBJECT
public:
    bool animationsDisabled() const { return m_disabled; }
    void setAnimationsDisabled(bool disabled);

signals:
    void changed();

private:
    bool m_disabled = false;
};

MotionPreference &motionPreference();

// Reads the desktop's setting now and follows its changes from then on.
void followDesktopAnimations(plugins::Appearance &appearance);

} // namespace pictarra::app
