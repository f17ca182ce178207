// Spans between the plug-in's UTC times.
#pragma once

#include <cstdint>

#include "zel5/control_protocol.h"

namespace zel5::ctl {

// Milliseconds from `from` to `to`, negative when `to` is earlier. A day,
// hour or other field past its range carries over, as in a calendar.
std::int64_t MillisecondsBetween(const Zel5SystemTime& from, const Zel5SystemTime& to);

}  // namespace zel5::ctl
