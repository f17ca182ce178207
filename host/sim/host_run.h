// A whole run of the host: the sources opened, the plug-in loaded, every
// stream played at its pace, and the plug-in unloaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process_signals.h"
#include "sim/event_log.h"
#include "sim/host_options.h"
#include "sim/stream_source.h"

namespace zel5::host {

// Opens every source of options, in order; throws std::runtime_error naming
// the first that cannot be read.
std::vector<std::unique_ptr<StreamSource>> OpenSources(const HostOptions& options);

// The module loaded when --plugin is not given: Zel5Record beside the
// program, or where an installation puts it.
std::string DefaultPluginPath();

// Plays options' streams through the plug-in until each has ended, or until
// an interrupt or terminate request through `signals` ends them all at
// once, then logs the latency report. Returns a line for each kind of call
// that went over the latency budget; none when every call kept it or there
// is none. Throws std::runtime_error before anything plays when a source or
// the plug-in cannot be used.
std::vector<std::string> RunHost(const HostOptions& options, platform::SignalWatch& signals,
                                 EventLog& log);

}  // namespace zel5::host
