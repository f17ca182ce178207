// libsamplerate, one converter kept for the whole stream and fed the same
// 10 ms blocks as our converter, as interleaved floats; its own
// src_float_to_short_array makes the 16-bit PCM. Two of its sinc
// converters: SRC_SINC_MEDIUM_QUALITY (90% of the band) and
// SRC_SINC_FASTEST (80%), its cheapest band-limited one. Its zero-order-hold
// and linear converters are not meant for high-quality conversion.
#include <samplerate.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rate_pairs.h"
#include "stereo_blocks.h"

namespace zel5::bench {
namespace {

struct SrcDelete {
  void operator()(SRC_STATE* converter) const { src_delete(converter); }
};
using SrcPtr = std::unique_ptr<SRC_STATE, SrcDelete>;

void SamplerateStereo16(benchmark::State& state, int converterType) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  int error = 0;
  SrcPtr converter(src_new(converterType, 2, &error));
  if (converter == nullptr) {
    state.SkipWithError(src_strerror(error));
    return;
  }
  // Room for one second of output, as our converter's buffer has.
  const long capacity = outputRate;
  std::vector<float> samples(2 * capacity);
  std::vector<short> pcm(2 * capacity);

  StereoBlocks blocks(inputRate);
  SRC_DATA data{};
  data.src_ratio = static_cast<double>(outputRate) / inputRate;
  data.input_frames = blocks.frames();
  data.data_out = samples.data();
  data.output_frames = capacity;
  for (auto _ : state) {
    data.data_in = blocks.NextInterleaved();
    if (src_process(converter.get(), &data) != 0 || data.input_frames_used != data.input_frames) {
      state.SkipWithError("src_process did not take the whole block");
      break;
    }
    src_float_to_short_array(samples.data(), pcm.data(),
                             static_cast<int>(2 * data.output_frames_gen));
    benchmark::DoNotOptimize(pcm.data());
    benchmark::ClobberMemory();
  }
  CountRealtime(state, blocks.frames(), inputRate);
}

BENCHMARK_CAPTURE(SamplerateStereo16, sinc_medium, SRC_SINC_MEDIUM_QUALITY)->Apply(RatePairs);
BENCHMARK_CAPTURE(SamplerateStereo16, sinc_fastest, SRC_SINC_FASTEST)->Apply(RatePairs);

}  // namespace
}  // namespace zel5::bench
