// The rate correction alone, as the converter drives it after the factors'
// resampler: stereo 10 ms blocks at the factors' rate (48109 Hz for 44100 Hz
// into 48000 Hz) through the band-limited resampler, with the converter's
// ratio and passband. realtime counts seconds of the stream, so it adds to
// the resampler's figure of the same pair as 1 / (1 / a + 1 / b).
// BandLimitedPrepare times the set-up of each pair's correction, which runs
// when a stream's ring is made.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/band_limited_resampler.h"
#include "convert/rate_correction.h"
#include "rate_pairs.h"
#include "test_signal.h"

namespace zel5::bench {
namespace {

constexpr std::uint32_t kBlocks = 100;

// The correction the converter makes for the pair.
bool PrepareCorrection(const benchmark::State& state, BandLimitedResampler& correction) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  const RateFactors factors =
      FindRateFactors(static_cast<std::int32_t>(outputRate), static_cast<std::int32_t>(inputRate));
  const CorrectionRatio ratio = RateCorrectionRatio(inputRate, outputRate, factors);
  return correction.Prepare(ratio.up, ratio.down, 2,
                            CorrectionPassband(inputRate, outputRate, factors));
}

void RateCorrectionStereo(benchmark::State& state) {
  BandLimitedResampler correction;
  if (!PrepareCorrection(state, correction)) {
    state.SkipWithError("no correction for this pair");
    return;
  }
  // The stream's seconds: a block holds 10 ms of it at the factors' rate.
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  const auto factorsRate =
      static_cast<std::uint32_t>(std::uint64_t{outputRate} * correction.down() / correction.up());
  const std::uint32_t blockFrames = factorsRate / 100;
  std::vector<double> left = TestSignal(blockFrames * kBlocks, factorsRate, 997.0, 1);
  std::vector<double> right = TestSignal(blockFrames * kBlocks, factorsRate, 1499.0, 2);
  std::vector<double> outLeft(blockFrames * correction.up() / correction.down() + 2);
  std::vector<double> outRight(outLeft.size());
  std::uint32_t next = 0;
  for (auto _ : state) {
    const SampleBlock block{blockFrames, left.data() + next * blockFrames,
                            right.data() + next * blockFrames};
    benchmark::DoNotOptimize(correction.Process(block, outLeft.data(), outRight.data()));
    benchmark::ClobberMemory();
    next = next + 1 == kBlocks ? 0 : next + 1;
  }
  CountRealtime(state, blockFrames, factorsRate);
}

void BandLimitedPrepare(benchmark::State& state) {
  for (auto _ : state) {
    BandLimitedResampler correction;
    benchmark::DoNotOptimize(PrepareCorrection(state, correction));
  }
}

BENCHMARK(RateCorrectionStereo)->Apply(CorrectedRatePairs);
BENCHMARK(BandLimitedPrepare)->Apply(CorrectedRatePairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel5::bench
