// The libraries' last step in their benchmarks. Our converter writes 16-bit
// PCM, so theirs are timed up to 16-bit PCM too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel5::bench {

// Clips each sample to [-1, 1], scales it by 32767 and rounds it to the
// nearest integer (halves away from zero).
void FloatsToPcm16(const float* samples, std::size_t count, std::int16_t* pcm);

}  // namespace zel5::bench
