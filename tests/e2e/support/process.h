#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace pictarra::e2e {

// The program under test ($PICTARRA_BIN) and the tests' helper programs
// ($PICTARRA_E2E_HELPERS/<name>); empty when the variable is not set.
QString pictarraPath();
QString helperPath(const QString &name);

// A process started by a test. The destructor stops it (SIGTERM, then SIGKILL) if it still
// runs, so a failing assertion never leaves a process behind on the desktop.
class ChildProcess
{
public:
    explicit ChildProcess(
        QString program, QStringList arguments = {},
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the process and waits until it runs; false (with the reason in errorString) when
    // it cannot be started.
    bool start();
    QString errorString() const;
    qint64 pid() const;
    bool isRunning() const;
    // The exit code once the process has exited normally within the timeout; none when it still
    // runs or was killed by a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool crashed() const;
    // Everything the process wrote to stdout so far.
    QByteArray output();
    // Keeps what the process writes to stderr for errorOutput() instead of passing it to the
    // test's log; call before start().
    void captureErrors();
    // Waits until stderr contains text (needs captureErrors()).
    bool waitForErrorOutput(const QByteArray &text, std::chrono::milliseconds timeout);
    QByteArray errorOutput();
    // Sends text to the process's stdin.
    void write(const QByteArray &text);
    // Waits until stdout contains text.
    bool waitForOutput(const QByteArray &text, std::chrono::milliseconds timeout);
    // SIGTERM, waits up to the timeout, then SIGKILL.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace pictarra::e2e
