#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>

namespace pictarra::app {

// Awaits the one answer of an overlay or dialog that reports it through an
// `answered(std::optional<Answer>)` signal. A widget destroyed before it answers counts as no
// answer; later answers are ignored.
template<class Widget, class Answer> struct AnswerAwaiter
{
    QPointer<Widget> widget;
    std::shared_ptr<std::optional<Answer>> result = std::make_shared<std::optional<Answer>>();

    bool await_ready() const noexcept { return widget.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto done = std::make_shared<bool>(false);
        auto finish = [done, handle, result = result](std::optional<Answer> answer) {
            if (*done)
                return;
            *done = true;
            *result = answer;
            // Resume from the event loop, not from inside the widget's own signal.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(widget.data(), &Widget::answered, finish);
        QObject::connect(widget.data(), &QObject::destroyed, [finish] { finish(std::nullopt); });
    }
    std::optional<Answer> await_resume() const noexcept { return *result; }
};

} // namespace pictarra::app
