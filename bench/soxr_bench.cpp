// libsoxr at its "high quality" recipe (SOXR_HQ), one resampler kept for the
// whole stream and fed the same 10 ms blocks as our converter. It reads the
// two channels of doubles as they are (SOXR_FLOAT64_S) and writes
// interleaved floats (SOXR_FLOAT32_I): HQ computes in single precision, so
// doubles out would carry nothing more. Then the floats become 16-bit PCM.
#include <soxr.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "pcm16.h"
#include "rate_pairs.h"
#include "stereo_blocks.h"

namespace zel5::bench {
namespace {

struct SoxrDelete {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using SoxrPtr = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDelete>;

void SoxrHqStereo16(benchmark::State& state) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_S, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  SoxrPtr resampler(soxr_create(inputRate, outputRate, 2, &error, &io, &quality, &runtime));
  if (resampler == nullptr || error != nullptr) {
    state.SkipWithError(soxr_strerror(error));
    return;
  }
  // Room for one second of output, as our converter's buffer has: a call
  // may hand out more than one block's worth when the filter releases a
  // batch.
  const std::size_t capacity = outputRate;
  std::vector<float> samples(2 * capacity);
  std::vector<std::int16_t> pcm(2 * capacity);

  StereoBlocks blocks(inputRate);
  for (auto _ : state) {
    const SampleBlock block = blocks.NextSplit();
    const void* const channels[2] = {block.left, block.right};
    std::size_t used = 0;
    std::size_t made = 0;
    error = soxr_process(resampler.get(), channels, block.count, &used, samples.data(), capacity,
                         &made);
    if (error != nullptr || used != block.count) {
      state.SkipWithError("soxr_process did not take the whole block");
      break;
    }
    FloatsToPcm16(samples.data(), 2 * made, pcm.data());
    benchmark::DoNotOptimize(pcm.data());
    benchmark::ClobberMemory();
  }
  CountRealtime(state, blocks.frames(), inputRate);
}

BENCHMARK(SoxrHqStereo16)->Apply(RatePairs);

}  // namespace
}  // namespace zel5::bench
