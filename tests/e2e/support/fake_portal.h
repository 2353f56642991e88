#pragma once

#include <QString>
#include <QThread>

namespace pictarra::e2e {

class PortalSettings;

// The desktop portal's Settings interface on the session bus, serving one colour-scheme value
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light). It answers from a
// thread of its own on a connection of its own, as a separate portal process would, so that a
// blocking read in the test's thread gets its answer.
class FakePortal
{
public:
    explicit FakePortal(uint scheme);
    ~FakePortal();
    FakePortal(const FakePortal &) = delete;
    FakePortal &operator=(const FakePortal &) = delete;

    // Serves the new value and announces it with SettingChanged.
    void change(uint scheme);
    int reads() const;

    // Written on the portal's thread before the constructor returns.
    bool registered = false;

private:
    const QString m_name = QStringLiteral("pictarra-fake-portal");
    QThread m_thread;
    PortalSettings *m_settings = nullptr;
};

} // namespace pictarra::e2e
