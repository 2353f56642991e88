#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace pictarra::app {

// The "Add text" dialog over `host`'s window: one focused field, "Cancel" and "Add"; Enter adds
// as well. Completes with the field's text trimmed at both ends, none when cancelled or left.
QCoro::Task<std::optional<QString>> showAddTextDialog(QWidget *host);

} // namespace pictarra::app
