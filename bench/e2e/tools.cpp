/*
 * Starts, triggers and stops screenshot programs as child processes and reads their memory and
 * page-fault counts from /proc. A Process owns one child by its pid, and 0 means there is none.
 * The resident tools write a configuration, spawn the program, then wait for signs on the X screen
 * that it is ready; the command variant starts nothing until it is triggered. A trigger returns
 * the clock value taken just before the request, which callers use as the zero point of their
 * timings. Call start() before trigger(), and stop() before starting again.
 */
#include "bench/e2e/tools.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives children the
// benchmark's own environment, so they see the same XDG_CONFIG_HOME and DISPLAY.
extern char **environ;

namespace bench {

using namespace std::chrono_literals;

namespace {

// Polls every 20 ms. The condition is tested once more after the deadline, so a zero timeout still
// tests it once and a change during the last sleep is not missed. It is not called again after
// returning true, which matters for conditions with side effects such as the waitpid in
// Process::stop().
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Reads one "Name:   value kB" line from a /proc file. For "Pss:    1234 kB" strtol skips the
// blanks, stops at the unit and gives 1234. A vanished process or an absent field gives -1.
long statusField(pid_t pid, const char *file, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    // The colon makes the match exact: "Pss:" does not match the line "Pss_Anon:".
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

} // namespace

// argv must hold at least the program name. A child that is still held must be stopped first,
// since its pid is overwritten here and could then no longer be reaped.
bool Process::start(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    // The pointers borrow from argv, which outlives the call. The cast only satisfies the C
    // signature; the list must end with a null pointer.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&m_pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        // The value of the pid is unspecified after a failed spawn, so it goes back to "no child".
        m_pid = 0;
        return false;
    }
    return true;
}

// Also reaps a child that has ended, which is why it is not const. The pid is then cleared,
// because the kernel may give the number to another process that stop() must not signal.
bool Process::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        return false;
    }
    return true;
}

void Process::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // The poll reaps the child as soon as it ends; SIGKILL is sent only if that did not happen in
    // time, and the blocking waitpid then collects it so that no zombie remains.
    const pid_t pid = m_pid;
    if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5s)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    m_pid = 0;
}

long Process::pssKiB() const
{
    return m_pid > 0 ? statusField(m_pid, "smaps_rollup", "Pss") : -1;
}

long Process::ownPssKiB() const
{
    if (m_pid <= 0)
        return -1;
    const long anon = statusField(m_pid, "smaps_rollup", "Pss_Anon");
    const long shmem = statusField(m_pid, "smaps_rollup", "Pss_Shmem");
    // One unreadable part makes the whole result -1, so half a sum is never reported. With 30000
    // anonymous and 12000 shared KiB the result is 42000.
    return anon < 0 || shmem < 0 ? -1 : anon + shmem;
}

long Process::rssKiB() const
{
    return m_pid > 0 ? statusField(m_pid, "status", "VmRSS") : -1;
}

long Process::minorFaults() const
{
    if (m_pid <= 0)
        return -1;
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces and ends with the last ')'.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    // Skips the ")" and the blank after it. In "77 (my app) S 1 ..." the text left starts at the
    // state "S", so the eighth word read is minflt.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    // state ppid pgrp session tty_nr tpgid flags minflt
    for (int i = 0; i < 8 && fields >> field; ++i) { }
    return field.empty() ? -1 : std::strtol(field.c_str(), nullptr, 10);
}

bool writeFile(const std::string &path, const std::string &text)
{
    std::error_code error;
    // An error here is not reported on its own: when the folder is absent, opening the file fails
    // and the stream's state gives false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string configHome()
{
    const char *home = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is refused like an unset one, since its first character is not a
    // slash.
    if (!home || home[0] != '/') {
        std::fprintf(stderr,
                     "XDG_CONFIG_HOME must name a private folder (run inside "
                     "scripts/test-desktop.sh)\n");
        std::exit(2);
    }
    return home;
}

namespace {

class Pictarra final : public Tool
{
public:
    explicit Pictarra(std::string executable)
        : m_executable(std::move(executable))
    { }
    std::string name() const override { return "Pictarra"; }
    bool start(XSession &x) override
    {
        if (!writeFile(configHome() + "/Norvale/Pictarra/settings.json",
                       "{\"hotKeyPresetId\":\"ctrl_alt_s\"}\n"))
            return false;
        // The settings are in place before the program starts. If a later step fails, the child is
        // still held by m_process and ends with stop() or the destructor.
        if (!m_process.start({ m_executable }))
            return false;
        // Started = its icon sits in the tray; the shortcut is registered right after it, and
        // a second later, with start-up settled, it readies the first capture.
        if (!waitFor([&] { return x.trayIconOf("pictarra"); }, 20s)) {
            std::fprintf(stderr, "Pictarra: no tray icon within 20 s%s\n",
                         m_process.running() ? "" : " (it exited)");
            return false;
        }
        std::this_thread::sleep_for(1500ms);
        return true;
    }
    Clock::time_point trigger(XSession &x) override
    {
        // Taken before the keys are sent, so the time to deliver them counts as part of the delay.
        const auto at = Clock::now();
        x.keys({ keysym::control, keysym::alt, keysym::s });
        return at;
    }

private:
    std::string m_executable;
};

// A second start with --capture, handing the capture to the resident Pictarra. A thread waits
// for each start to end, so that its exit is timed as it happens, not when the cover is gone.
class PictarraCommand final : public Tool
{
public:
    explicit PictarraCommand(std::string executable)
        : m_executable(std::move(executable))
    { }
    // Destroying a std::thread that is still joinable ends the program, and the waiter also uses
    // this object's members.
    ~PictarraCommand() override { join(); }
    std::string name() const override { return "Pictarra --capture"; }
    bool start(XSession &) override { return true; }
    Clock::time_point trigger(XSession &) override
    {
        // The previous start must be over first: assigning to a joinable thread would end the
        // program, and the results have no lock. This wait comes before the clock is read, so it
        // does not count.
        join();
        const auto at = Clock::now();
        std::vector<char *> args { m_executable.data(), const_cast<char *>("--capture"), nullptr };
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
            ++m_failedExits;
            return at;
        }
        // The waiter writes m_exits and m_failedExits without a lock. That works because trigger()
        // and both readers join it before they touch them. pid and at are copied, as the locals
        // are gone when it runs.
        m_waiter = std::thread([this, pid, at] {
            int status = 0;
            waitpid(pid, &status, 0);
            const auto ended = Clock::now();
            // A non-zero exit code and death by a signal both count as failed, and add no time to
            // m_exits.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                m_exits.push_back(std::chrono::duration<double, std::milli>(ended - at).count());
            else
                ++m_failedExits;
        });
        return at;
    }
    void stop() override { join(); }
    std::vector<double> exitTimes() override
    {
        join();
        return m_exits;
    }
    int failedExits() override
    {
        join();
        return m_failedExits;
    }

private:
    void join()
    {
        if (m_waiter.joinable())
            m_waiter.join();
    }

    std::string m_executable;
    std::thread m_waiter;
    std::vector<double> m_exits;
    int m_failedExits = 0;
};

class Ksnip final : public Tool
{
public:
    std::string name() const override { return "ksnip hotkey"; }
    bool start(XSession &x) override
    {
        if (!writeFile(configHome() + "/ksnip/ksnip.conf",
                       "[Application]\nUseTrayIcon=true\nStartMinimizedToTray=true\n"
                       "CloseToTray=true\nMinimizeToTray=true\n\n"
                       "[HotKeys]\nGlobalHotKeysEnabled=true\nRectAreaHotKey=Ctrl+Shift+S\n"))
            return false;
        if (!m_process.start({ "ksnip" }))
            return false;
        // Probing the shortcut while ksnip registers it would take it away from ksnip: wait,
        // then check once.
        waitFor([&] { return x.trayIconOf("ksnip"); }, 20s);
        std::this_thread::sleep_for(5s);
        if (!x.comboGrabbedElsewhere(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, keysym::s)) {
            std::fprintf(stderr, "ksnip: it did not take Ctrl+Shift+S\n");
            return false;
        }
        return true;
    }
    Clock::time_point trigger(XSession &x) override
    {
        const auto at = Clock::now();
        x.keys({ keysym::control, keysym::shift, keysym::s });
        return at;
    }
};

class Flameshot final : public Tool
{
public:
    std::string name() const override { return "flameshot gui"; }
    bool start(XSession &x) override
    {
        if (!writeFile(configHome() + "/flameshot/flameshot.ini",
                       "[General]\nshowStartupLaunchMessage=false\ncheckForUpdates=false\n"
                       "startupLaunch=false\nshowDesktopNotification=false\n"))
            return false;
        if (!m_process.start({ "flameshot" }))
            return false;
        if (!waitFor([&] { return x.trayIconOf("flameshot"); }, 20s)) {
            std::fprintf(stderr, "flameshot: no tray icon within 20 s\n");
            return false;
        }
        std::this_thread::sleep_for(2s);
        return true;
    }
    Clock::time_point trigger(XSession &) override
    {
        // Reaps the previous client before its pid is overwritten, and does so before the clock is
        // read so that the wait is not measured.
        m_client.stop();
        const auto at = Clock::now();
        m_client.start({ "flameshot", "gui" });
        return at;
    }
    void stop() override
    {
        // The client goes first, while the daemon it talks to is still there.
        m_client.stop();
        m_process.stop();
    }

private:
    Process m_client; // `flameshot gui` hands the request to the daemon and ends
};

} // namespace

std::unique_ptr<Tool> makePictarra(std::string executable)
{
    return std::make_unique<Pictarra>(std::move(executable));
}

std::unique_ptr<Tool> makePictarraCommand(std::string executable)
{
    return std::make_unique<PictarraCommand>(std::move(executable));
}

std::unique_ptr<Tool> makeKsnip()
{
    return std::make_unique<Ksnip>();
}

std::unique_ptr<Tool> makeFlameshot()
{
    return std::make_unique<Flameshot>();
}

} // namespace bench
