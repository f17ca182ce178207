// A recording as zel5-ctl makes it: the endpoint, the block, the signals,
// the terminal and the clock wired to a RecordSession.
#pragma once

#include <ostream>

#include "ctl/record_options.h"
#include "ctl/record_target.h"
#include "platform/process_signals.h"

namespace zel5::ctl {

// Records as the options ask into target, showing its progress on out and
// its failures on err; returns the exit status (0, or 1 after a line on
// err).
int RunRecord(const RecordOptions& options, const RecordTarget& target,
              platform::SignalWatch& signals, std::ostream& out, std::ostream& err);

}  // namespace zel5::ctl
