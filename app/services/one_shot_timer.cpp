/*
 * Wraps a single-shot QTimer whose one lasting connection calls whichever callback the latest
 * start stored, so a restart needs no reconnecting.
 */
#include "app/services/one_shot_timer.h"

#include <QTimer>

namespace pictarra::app {

namespace {

class QtOneShotTimer final : public OneShotTimer
{
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onTimeout)
                m_onTimeout();
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        m_timer.stop();
        m_onTimeout = std::move(onTimeout);
        m_timer.start(delay);
    }
    // The callback stays stored after a stop, so what it captured lives until the next start or
    // destruction.
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

} // namespace

std::unique_ptr<OneShotTimer> makeOneShotTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

} // namespace pictarra::app
