#include "rate_pairs.h"

namespace zel5::bench {

void ChangedRatePairs(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"in", "out"})
      ->Args({44100, 48000})
      ->Args({48000, 44100})
      ->Args({11025, 48000})
      ->Args({8000, 44100})
      ->Args({44100, 22050})
      ->Args({22050, 44100})
      ->Unit(benchmark::kMicrosecond);
}

void CorrectedRatePairs(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"in", "out"})
      ->Args({44100, 48000})
      ->Args({48000, 44100})
      ->Args({11025, 48000})
      ->Args({8000, 44100})
      ->Unit(benchmark::kMicrosecond);
}

void RatePairs(benchmark::internal::Benchmark* benchmark) {
  ChangedRatePairs(benchmark);
  benchmark->Args({44100, 44100});
}

void CountRealtime(benchmark::State& state, std::uint32_t blockFrames, std::uint32_t inputRate) {
  const auto frames = static_cast<double>(state.iterations()) * blockFrames;
  state.SetItemsProcessed(state.iterations() * blockFrames);
  state.counters["realtime"] = benchmark::Counter(frames / inputRate, benchmark::Counter::kIsRate);
}

}  // namespace zel5::bench
