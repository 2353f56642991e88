// `pictarra`, the command users and desktops run. A later start only has to pass one line to the
// instance that runs, and the program itself loads some 60 shared libraries before its main()
// (Qt and theirs), a tenth of a second or more on a busy machine: so this small program, which
// needs nothing but the C library, tries that first, and only starts the program (in its own
// place, as the same process) when no instance listens or the command line asks for more.
#include "host/instance_messages.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Next to this file, in the build tree and in the install tree alike.
constexpr const char *kProgramName = "pictarra-app";

class Socket
{
public:
    Socket()
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    { }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// The line for the running instance; none when the command line asks for anything else, which
// only the program itself understands.
const char *messageFor(int argc, char **argv)
{
    if (argc == 1)
        return pictarra::host::instance::activateMessage;
    if (argc == 2 && std::strcmp(argv[1], "--capture") == 0)
        return pictarra::host::instance::captureMessage;
    return nullptr;
}

// True when an instance took the line. Only the runtime folder is tried: it is private to the
// user by definition, where the program's fallback in the temp folder needs checks that the
// program makes itself.
bool handedOver(const char *message)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    const std::string path =
        std::string(runtime) + '/' + pictarra::host::instance::socketName;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());

    Socket socket;
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) !=
            0)
        return false;
    const std::string line = std::string(message) + '\n';
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n =
            ::send(socket.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

std::string programPath()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return {};
    std::string path(self, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + kProgramName;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *message = messageFor(argc, argv); message && handedOver(message))
        return 0;
    // A line that could not be handed over (no instance yet, one still starting, a socket that
    // is not one): the program decides, with its lock, and waits for a starting instance.
    const std::string program = programPath();
    if (!program.empty())
        ::execv(program.c_str(), argv);
    std::fprintf(stderr, "pictarra: cannot start %s: %s\n",
                 program.empty() ? kProgramName : program.c_str(), std::strerror(errno));
    return 1;
}
