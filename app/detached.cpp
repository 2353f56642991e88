#include "app/detached.h"

#include <utility>

namespace pictarra::app {

namespace {

// noexcept: a handler that throws ends the program here, where it is plain to see, rather than
// losing its error inside a task nobody looks at.
void report(const DetachedErrorHandler &onError, std::exception_ptr error) noexcept
{
    onError(std::move(error));
}

// Owns the step until it ends; itself never throws, so dropping its own task loses nothing.
QCoro::Task<> watch(QCoro::Task<> task, DetachedErrorHandler onError)
{
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        report(onError, std::move(error));
}

} // namespace

void runDetached(QCoro::Task<> task, DetachedErrorHandler onError)
{
    Q_ASSERT(onError);
    watch(std::move(task), std::move(onError));
}

QString errorMessage(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { }
    return QStringLiteral("unknown error");
}

} // namespace pictarra::app
