// The one format every stream is converted to and mixed in.
#pragma once

#include <cstdint>

#include "zel5/host_interfaces.h"
#include "zel5/wave_format.h"

namespace zel5 {

// The largest ring a stream may hold, in bytes; a long block grows a ring
// up to it, and past it the oldest audio goes.
constexpr std::uint64_t kLargestRing = std::uint64_t{1} << 30;

// 16-bit PCM at rate with 1 or 2 channels. Throws std::bad_alloc for a rate
// whose two-second ring would be larger than kLargestRing: its sizes would
// not even fit their 32-bit fields.
WAVEFORMATEX MixFormatOf(std::uint32_t rate, std::uint16_t channels);

// 16-bit PCM at the stream's rate, mono for a stream of exactly one channel
// and stereo for any other count. Asks the rate first, then the channels.
// Throws std::bad_alloc as MixFormatOf.
WAVEFORMATEX MixFormatFor(HostStream& stream);

}  // namespace zel5
