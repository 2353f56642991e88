#pragma once
// The programs the benchmark measures: Pictarra, and the peers it is compared with side by side
// (ksnip through its global hotkey, `flameshot gui` through its resident daemon). Each is set up
// with a private configuration under $XDG_CONFIG_HOME, started, triggered and closed from outside.
#include "bench/e2e/x_session.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

class Process
{
public:
    Process() = default;
    ~Process() { stop(); }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Looks the program up in PATH when it holds no slash.
    bool start(const std::vector<std::string> &argv);
    bool running();
    // SIGTERM, then SIGKILL after 5 s.
    void stop();
    pid_t pid() const { return m_pid; }
    // From /proc: proportional and resident set size in KiB, -1 when unreadable. The PSS of
    // shared libraries depends on what else runs on the machine; the process's own part is its
    // anonymous memory and its shared-memory segments (shared with the X server).
    long pssKiB() const;
    long ownPssKiB() const;
    long rssKiB() const;
    // Minor page faults so far (each a fresh page the process touched), -1 when unreadable.
    long minorFaults() const;

private:
    pid_t m_pid = 0;
};

class Tool
{
public:
    virtual ~Tool() = default;
    virtual std::string name() const = 0;
    // Writes its configuration, starts it and waits until it is ready for a capture.
    virtual bool start(XSession &x) = 0;
    // Asks for a capture; returns the moment the request left.
    virtual Clock::time_point trigger(XSession &x) = 0;
    // Cancels the capture that is shown.
    virtual void cancel(XSession &x) { x.keys({ keysym::escape }); }
    virtual void stop() { m_process.stop(); }
    // The resident process whose memory counts.
    const Process &process() const { return m_process; }
    // For a trigger that starts a process of its own: how long each such start took to end
    // with 0 (ms from the trigger), and how many did not.
    virtual std::vector<double> exitTimes() { return {}; }
    virtual int failedExits() { return 0; }

protected:
    Process m_process;
};

// Pictarra with the capture shortcut Ctrl+Alt+S (ksnip holds Ctrl+Shift+S in a shared run).
std::unique_ptr<Tool> makePictarra(std::string executable);
// `pictarra --capture`, which hands the capture to a Pictarra already running (makePictarra's).
std::unique_ptr<Tool> makePictarraCommand(std::string executable);
std::unique_ptr<Tool> makeKsnip();
std::unique_ptr<Tool> makeFlameshot();

// Writes a file, creating its folder; false when it cannot.
bool writeFile(const std::string &path, const std::string &text);
// $XDG_CONFIG_HOME; the benchmark refuses to run without one, so that it never rewrites the
// configuration of the user who starts it.
std::string configHome();

} // namespace bench
