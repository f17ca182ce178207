// What every converter benchmark shares besides its input: the rate pairs
// it runs and the counters it reports, so that the figures of our converter
// and of the libraries compare one to one.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace zel5::bench {

// Registers the six input/output rate pairs that change the rate as the
// arguments in and out, timed in microseconds.
void ChangedRatePairs(benchmark::internal::Benchmark* benchmark);
// The same and equal rates, 44100 Hz: the seven pairs of the converters.
void RatePairs(benchmark::internal::Benchmark* benchmark);
// The pairs of ChangedRatePairs whose L/M factors miss the output rate, so
// that the converter corrects it.
void CorrectedRatePairs(benchmark::internal::Benchmark* benchmark);

// Items are input frames. "realtime" is seconds of stereo input converted
// per second of one core's CPU time: 100 means one stream takes about 1/100
// of a core.
void CountRealtime(benchmark::State& state, std::uint32_t blockFrames, std::uint32_t inputRate);

}  // namespace zel5::bench
