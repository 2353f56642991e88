#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace pictarra::app {

// What a caller does with the error of a step it started and does not wait for. Called on the
// thread the step ran on, at most once, never for a step that succeeded. It must not throw.
using DetachedErrorHandler = std::function<void(std::exception_ptr error)>;

// Lets `task` run on without anyone awaiting it. Whatever it throws, now or after any of its
// awaits, goes to `onError`: nothing reaches the event loop and nothing is dropped. The task
// has already started (tasks run up to their first await when called).
void runDetached(QCoro::Task<> task, DetachedErrorHandler onError);

// The error's own message ("unknown error" for something that is not a std::exception).
QString errorMessage(const std::exception_ptr &error);

} // namespace pictarra::app
