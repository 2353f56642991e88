#pragma once

#include <QCoroTask>

class QWidget;

namespace pictarra::app {

// The "Sign in" notice over `host`'s window: accounts are not there yet. Completes when it is
// closed.
QCoro::Task<> showSignInComingSoon(QWidget *host);

} // namespace pictarra::app
