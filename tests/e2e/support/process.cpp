/*
 * Runs child processes through QProcess with bounded, blocking waits that suit a test. Output is
 * drained from QProcess into m_output and m_errors, which only grow, so repeated reads and text
 * searches cover everything since the start. A ChildProcess is configured first, including
 * captureErrors(), then started, and stopped at the latest by its destructor.
 */
#include "tests/e2e/support/process.h"

#include "tests/e2e/support/wait.h"

#include <QDir>

namespace pictarra::e2e {

QString pictarraPath()
{
    return qEnvironmentVariable("PICTARRA_BIN");
}

QString helperPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("PICTARRA_E2E_HELPERS");
    // Without the variable the result is empty; joining the name to an empty directory would give
    // a relative path instead.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

ChildProcess::ChildProcess(QString program, QStringList arguments, QProcessEnvironment environment)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(std::move(program));
    m_process->setArguments(std::move(arguments));
    m_process->setProcessEnvironment(environment);
    // Diagnostics of the child go straight to the test's log.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start()
{
    m_process->start();
    return m_process->waitForStarted(static_cast<int>(kDefaultWait.count()));
}

QString ChildProcess::errorString() const
{
    return m_process->errorString();
}

qint64 ChildProcess::pid() const
{
    return m_process->processId();
}

bool ChildProcess::isRunning() const
{
    // QProcess updates its state while it handles events or sits in one of its waitFor calls. A
    // loop that polls this needs one of the two.
    return m_process->state() != QProcess::NotRunning;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (isRunning())
        m_process->waitForFinished(static_cast<int>(timeout.count()));
    // A process killed by a signal gives no code, just like one that still runs; crashed() tells
    // them apart.
    if (isRunning() || m_process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process->exitCode();
}

bool ChildProcess::crashed() const
{
    return !isRunning() && m_process->exitStatus() == QProcess::CrashExit;
}

QByteArray ChildProcess::output()
{
    m_output += m_process->readAllStandardOutput();
    return m_output;
}

void ChildProcess::write(const QByteArray &text)
{
    m_process->write(text);
    // write() only fills a buffer. Waiting here pushes the text to the pipe even when no event
    // loop runs, for one second at most.
    m_process->waitForBytesWritten(1000);
}

bool ChildProcess::waitForOutput(const QByteArray &text, std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            // Gives QProcess a chance to read the pipe without an event loop. Its result does not
            // matter, as the text may have arrived earlier.
            m_process->waitForReadyRead(1);
            return output().contains(text);
        },
        timeout);
}

void ChildProcess::captureErrors()
{
    // Replaces the forwarding set in the constructor. The channels are set up at start, so a later
    // call has no effect on a running child.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
}

QByteArray ChildProcess::errorOutput()
{
    m_errors += m_process->readAllStandardError();
    return m_errors;
}

bool ChildProcess::waitForErrorOutput(const QByteArray &text, std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            m_process->waitForReadyRead(1);
            return errorOutput().contains(text);
        },
        timeout);
}

void ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (!isRunning())
        return;
    m_process->terminate();
    // The grace period lets the child shut down by itself. After the kill a second wait collects
    // the process, so isRunning() is up to date on return.
    if (!m_process->waitForFinished(static_cast<int>(grace.count()))) {
        m_process->kill();
        m_process->waitForFinished(static_cast<int>(kDefaultWait.count()));
    }
}

} // namespace pictarra::e2e
