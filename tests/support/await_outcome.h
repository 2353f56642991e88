#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace pictarra::testing {

// What an awaited task ended with: its value or the error it raised.
template<typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    // The error's text; empty when there was none.
    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("(not a std::exception)");
        }
    }
};

namespace detail {
template<typename T> QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> &outcome)
{
    try {
        outcome.value = co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
}
} // namespace detail

// QCoro::waitFor never returns when the task throws; this waits for either ending.
template<typename T> Outcome<T> waitForOutcome(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    QCoro::Task<> captured = detail::capture(std::move(task), outcome);
    QCoro::waitFor(captured);
    return outcome;
}

} // namespace pictarra::testing
