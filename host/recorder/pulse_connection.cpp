/*
 * Turns libpulse's asynchronous answers into blocking calls with a time limit. Callbacks run on
 * the mainloop's own thread, where they store what they learned and signal; the calling thread
 * holds the lock, sleeps in Deadline::Wait and looks at the state again after each wake-up.
 * Connect does this for the context's state and Finish for a single operation, on which
 * ServerDefaults builds. A Deadline adds and removes a timer on the loop, so it has to be created
 * and destroyed with the lock held.
 */
#include "host/recorder/pulse_connection.h"

namespace pictarra::recorder {

namespace {

constexpr int kAnswerMilliseconds = 3000;

void SignalLoop(pa_context *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

} // namespace

PulseConnection::Deadline::Deadline(const PulseConnection &connection, int milliseconds)
    : loop(connection.loop)
    , api(pa_threaded_mainloop_get_api(connection.loop))
{
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(milliseconds) * 1000);
    event = api->time_new(api, &when, &Expired, this);
}

PulseConnection::Deadline::~Deadline()
{
    // The timer carries a pointer to this object; freeing it here keeps Expired from running on a
    // Deadline that is gone.
    if (event) {
        api->time_free(event);
    }
}

void PulseConnection::Deadline::Expired(pa_mainloop_api *, pa_time_event *, const struct timeval *,
                                        void *self)
{
    auto *deadline = static_cast<Deadline *>(self);
    deadline->expired = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}

bool PulseConnection::Deadline::Wait()
{
    // The timer fires once, so a wait begun after that might find no further signal to end it.
    if (expired) {
        return false;
    }
    // Gives up the lock while asleep and holds it again on return; only in between can the loop's
    // thread run callbacks.
    pa_threaded_mainloop_wait(loop);
    return !expired;
}

std::unique_ptr<PulseConnection> PulseConnection::Connect()
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->loop = pa_threaded_mainloop_new();
    if (!connection->loop) {
        return nullptr;
    }
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Pictarra");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "pictarra");
    connection->context = pa_context_new_with_proplist(
        pa_threaded_mainloop_get_api(connection->loop), "Pictarra", properties);
    pa_proplist_free(properties);
    if (!connection->context) {
        return nullptr;
    }
    pa_context_set_state_callback(connection->context, &SignalLoop, connection->loop);
    // The thread starts last, so nothing runs concurrently up to here and the setup needs no lock.
    if (pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(connection->loop) < 0) {
        return nullptr;
    }
    bool ready = false;
    {
        Lock lock(*connection);
        Deadline deadline(*connection, kAnswerMilliseconds);
        for (;;) {
            // The state is read before any wait: it may have changed before the lock was taken,
            // and that signal is gone.
            const pa_context_state_t state = pa_context_get_state(connection->context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !deadline.Wait()) {
                break;
            }
        }
    }
    // Destroying stops the loop's thread, which needs the lock released first.
    return ready ? std::move(connection) : nullptr;
}

PulseConnection::~PulseConnection()
{
    if (loop) {
        // With the thread stopped, no callback can run during the teardown below, which therefore
        // takes no lock. The context goes before the loop whose API it uses.
        pa_threaded_mainloop_stop(loop);
    }
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop) {
        pa_threaded_mainloop_free(loop);
    }
}

bool PulseConnection::Finish(pa_operation *operation) const
{
    if (!operation) {
        return false;
    }
    Deadline deadline(*this, kAnswerMilliseconds);
    bool done = true;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || !deadline.Wait()) {
            // A cancelled operation no longer calls back, so a late answer cannot write into the
            // caller's stack data, such as Query below.
            pa_operation_cancel(operation);
            done = false;
            break;
        }
    }
    done = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

std::optional<PulseConnection::Defaults> PulseConnection::ServerDefaults() const
{
    struct Query
    {
        pa_threaded_mainloop *loop;
        std::optional<Defaults> defaults;
    } query { loop, std::nullopt };
    const auto onInfo = [](pa_context *, const pa_server_info *info, void *data) {
        auto *q = static_cast<Query *>(data);
        if (info) {
            q->defaults = Defaults { info->default_sink_name ? info->default_sink_name : "",
                                     info->default_source_name ? info->default_source_name : "" };
        }
        pa_threaded_mainloop_signal(q->loop, 0);
    };
    // The result of Finish is not needed: without an answer the optional stays empty.
    Finish(pa_context_get_server_info(context, onInfo, &query));
    return query.defaults;
}

} // namespace pictarra::recorder
