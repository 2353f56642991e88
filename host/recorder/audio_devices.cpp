/*
 * Lists the sound server's outputs, followed by its inputs. ListAudioDevices holds the
 * connection's lock and runs two queries in turn; PulseAudio answers each through OnSink or
 * OnSource, which fill a Listing on the caller's stack. That Listing has to outlive its query.
 * Without a connection the list is empty.
 */
#include "host/recorder/audio_devices.h"

#include "host/recorder/pulse_connection.h"

namespace pictarra::recorder {

namespace {

struct Listing
{
    pa_threaded_mainloop *loop;
    std::string defaultName;
    std::vector<AudioEndpointEntry> entries;
};

// Only a definite "no" hides a device. One without ports, or whose port cannot tell, stays in the
// list.
bool Unplugged(const pa_sink_port_info *port)
{
    return port && port->available == PA_PORT_AVAILABLE_NO;
}

bool Unplugged(const pa_source_port_info *port)
{
    return port && port->available == PA_PORT_AVAILABLE_NO;
}

void OnSink(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    if (!eol && info && info->name && !Unplugged(info->active_port)) {
        listing->entries.push_back({ info->name, info->description ? info->description : "", true,
                                     listing->defaultName == info->name });
    }
    // Signalled on every call, including the closing one with eol set, so that a thread waiting on
    // the loop wakes to check the query again.
    pa_threaded_mainloop_signal(listing->loop, 0);
}

void OnSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    // Each output also has a monitor source that carries its sound; those are left out so that
    // only real inputs are listed.
    if (!eol && info && info->name && info->monitor_of_sink == PA_INVALID_INDEX &&
        !Unplugged(info->active_port)) {
        listing->entries.push_back({ info->name, info->description ? info->description : "", false,
                                     listing->defaultName == info->name });
    }
    pa_threaded_mainloop_signal(listing->loop, 0);
}

} // namespace

std::vector<AudioEndpointEntry> ListAudioDevices()
{
    const auto connection = PulseConnection::Connect();
    if (!connection) {
        return {};
    }
    PulseConnection::Lock lock(*connection);
    // If the defaults cannot be read, the names stay empty and the devices are still listed.
    const auto defaults = connection->ServerDefaults().value_or(PulseConnection::Defaults {});
    std::vector<AudioEndpointEntry> result;

    Listing sinks { connection->Loop(), defaults.sink, {} };
    // Entries are taken only from a finished query, so a failed one adds nothing, and the other
    // kind is still asked for.
    if (connection->Finish(pa_context_get_sink_info_list(connection->Context(), &OnSink, &sinks))) {
        result = std::move(sinks.entries);
    }
    Listing sources { connection->Loop(), defaults.source, {} };
    if (connection->Finish(
            pa_context_get_source_info_list(connection->Context(), &OnSource, &sources))) {
        result.insert(result.end(), sources.entries.begin(), sources.entries.end());
    }
    return result;
}

} // namespace pictarra::recorder
