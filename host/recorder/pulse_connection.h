#pragma once

#include <pulse/pulseaudio.h>

#include <memory>
#include <optional>
#include <string>

namespace pictarra::recorder {

// A connection to the PulseAudio server (or PipeWire's pulse server) with its own event thread.
// Calls into libpulse happen under Lock; the server is never spawned on demand.
class PulseConnection
{
public:
    // Connected and ready, or null (no server, refused, or no answer within a few seconds).
    static std::unique_ptr<PulseConnection> Connect();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_threaded_mainloop *Loop() const { return loop; }
    pa_context *Context() const { return context; }

    class Lock
    {
    public:
        explicit Lock(const PulseConnection &connection)
            : loop(connection.loop)
        {
            pa_threaded_mainloop_lock(loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *loop;
    };

    // Under Lock: waits until the operation has run its callbacks (the callbacks signal the
    // loop), then releases it. False when it failed to start or the connection broke meanwhile.
    bool Finish(pa_operation *operation) const;

    // Under Lock: waits for a signal from a callback, or at most until the deadline (a few
    // seconds from the call) has passed; false once it has.
    class Deadline;

    // Under Lock: the server's default sink and source names (either may be empty).
    struct Defaults
    {
        std::string sink;
        std::string source;
    };
    std::optional<Defaults> ServerDefaults() const;

private:
    PulseConnection() = default;

    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
};

// Waits on the loop's signal with a time limit, so that a server that stops answering cannot
// hang the caller. Use under PulseConnection::Lock.
class PulseConnection::Deadline
{
public:
    Deadline(const PulseConnection &connection, int milliseconds);
    ~Deadline();
    // Waits for the next signal; false once the time is up.
    bool Wait();

private:
    static void Expired(pa_mainloop_api *api, pa_time_event *event, const struct timeval *,
                        void *self);

    pa_threaded_mainloop *loop;
    pa_mainloop_api *api;
    pa_time_event *event = nullptr;
    bool expired = false;
};

} // namespace pictarra::recorder
