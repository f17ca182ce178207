// zel5-host as a function, so tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/process_signals.h"

namespace zel5::host {

// Runs the host on args (without the program name) with these streams as
// stdout and stderr; signals is the watch main started before any thread
// (null when the system refused one). Returns the exit status: 0; 1 after
// a line on err for each kind of call over the latency budget; or 2 after
// one line on err.
int RunHostTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                platform::SignalWatch* signals);

}  // namespace zel5::host
