// How much of an audio file a stream plays: all of it, or what --seconds
// cuts it to.
#pragma once

#include <cstdint>

#include "sim/host_options.h"

namespace zel5::host {

// Throws std::runtime_error naming the file when --seconds is less than one
// frame at its rate.
std::uint64_t FramesToPlay(const StreamOptions& options, std::uint64_t fileFrames,
                           std::uint32_t rate);

}  // namespace zel5::host
