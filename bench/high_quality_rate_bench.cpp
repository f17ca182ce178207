// The high-quality path's rate change alone, as the converter drives it:
// stereo 10 ms blocks in, doubles out, without the channel mapping and the
// PCM step. Besides the changed pairs, 11025 -> 22050 and 8000 -> 16000 are
// the doubling steps of the pairs that take two, so the second step's share
// is the difference. per_output is the time per output frame of both
// channels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/high_quality_rate.h"
#include "rate_pairs.h"
#include "test_signal.h"

namespace zel5::bench {
namespace {

constexpr std::uint32_t kBlocks = 100;

void HighQualityRateStereo(benchmark::State& state) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  HighQualityRate rate;
  if (!rate.Prepare(inputRate, outputRate, 2)) {
    state.SkipWithError("the ratio is refused");
    return;
  }
  const std::uint32_t blockFrames = inputRate / 100;
  std::vector<double> left = TestSignal(blockFrames * kBlocks, inputRate, 997.0, 1);
  std::vector<double> right = TestSignal(blockFrames * kBlocks, inputRate, 1499.0, 2);
  std::vector<double> outLeft(rate.OutputCount(blockFrames) + 1);
  std::vector<double> outRight(outLeft.size());
  std::uint32_t next = 0;
  std::uint64_t outputs = 0;
  for (auto _ : state) {
    const SampleBlock block{blockFrames, left.data() + next * blockFrames,
                            right.data() + next * blockFrames};
    outputs += rate.Process(block, outLeft.data(), outRight.data(), outLeft.size());
    benchmark::ClobberMemory();
    next = next + 1 == kBlocks ? 0 : next + 1;
  }
  CountRealtime(state, blockFrames, inputRate);
  state.counters["per_output"] = benchmark::Counter(
      static_cast<double>(outputs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(HighQualityRateStereo)
    ->Apply(ChangedRatePairs)
    ->Args({11025, 22050})
    ->Args({8000, 16000});

}  // namespace
}  // namespace zel5::bench
