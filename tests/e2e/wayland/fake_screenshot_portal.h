#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace pictarra::e2e {

// A Screenshot portal that never gives a picture, on a bus of the test's own (the desktop's bus
// has the real one): it answers with a response code, or never.
class FakeScreenshotPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // A response of -1: the request is taken and never answered.
    FakeScreenshotPortal(QDBusConnection bus, int response);
    bool registerOn();
    int requests() const { return m_requests; }
    QVariantMap lastOptions() const { return m_lastOptions; }

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options);

private:
    QDBusConnection m_bus;
    int m_response;
    int m_requests = 0;
    QVariantMap m_lastOptions;
};

} // namespace pictarra::e2e
