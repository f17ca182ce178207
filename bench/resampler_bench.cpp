// The resampler alone, as the converter drives it: stereo 10 ms blocks
// (rate / 100 frames) read where they stand, the kept samples written into
// arrays kept from block to block. per_stuffed_pair is the time per pair of stuffed samples
// of both channels, the step that every stage of the cascade takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/resampler.h"
#include "rate_pairs.h"
#include "test_signal.h"

namespace zel5::bench {
namespace {

constexpr std::uint32_t kBlocks = 100;

void ResamplerStereo(benchmark::State& state) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  Resampler resampler;
  resampler.FindRatio(static_cast<std::int32_t>(outputRate), static_cast<std::int32_t>(inputRate));
  const WAVEFORMATEX format{ZEL5_WAVE_FORMAT_PCM, 2, inputRate, inputRate * 4, 4, 16, 0};
  resampler.SetFormat(&format);

  const std::uint32_t blockFrames = inputRate / 100;
  std::vector<double> left = TestSignal(blockFrames * kBlocks, inputRate, 997.0, 1);
  std::vector<double> right = TestSignal(blockFrames * kBlocks, inputRate, 1499.0, 2);
  // A block gives at most one sample more than L/M of its frames.
  const std::uint64_t most = std::uint64_t{blockFrames} *
                                 static_cast<std::uint64_t>(resampler.upFactor()) /
                                 static_cast<std::uint64_t>(resampler.downFactor()) +
                             1;
  std::vector<double> keptLeft(most);
  std::vector<double> keptRight(most);
  std::uint32_t next = 0;
  for (auto _ : state) {
    const SampleBlock block{blockFrames, left.data() + next * blockFrames,
                            right.data() + next * blockFrames};
    benchmark::DoNotOptimize(resampler.ResampleInto(block, keptLeft.data(), keptRight.data()));
    benchmark::ClobberMemory();
    next = next + 1 == kBlocks ? 0 : next + 1;
  }
  CountRealtime(state, blockFrames, inputRate);
  const double stuffedPairs =
      static_cast<double>(state.iterations()) * blockFrames * resampler.upFactor() / 2.0;
  state.counters["per_stuffed_pair"] =
      benchmark::Counter(stuffedPairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(ResamplerStereo)->Apply(ChangedRatePairs);

}  // namespace
}  // namespace zel5::bench
