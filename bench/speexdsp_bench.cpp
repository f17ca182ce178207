// The speexdsp resampler at quality 5 (its "desktop" setting), one state
// kept for the whole stream and fed the same 10 ms blocks as our converter,
// as interleaved floats; the floats it writes then become 16-bit PCM.
#include <speex/speex_resampler.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pcm16.h"
#include "rate_pairs.h"
#include "stereo_blocks.h"

namespace zel5::bench {
namespace {

constexpr int kQuality = 5;

struct SpeexDelete {
  void operator()(SpeexResamplerState* resampler) const { speex_resampler_destroy(resampler); }
};
using SpeexPtr = std::unique_ptr<SpeexResamplerState, SpeexDelete>;

void SpeexdspQ5Stereo16(benchmark::State& state) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  int error = RESAMPLER_ERR_SUCCESS;
  SpeexPtr resampler(speex_resampler_init(2, inputRate, outputRate, kQuality, &error));
  if (resampler == nullptr || error != RESAMPLER_ERR_SUCCESS) {
    state.SkipWithError(speex_resampler_strerror(error));
    return;
  }
  // Room for one second of output, as our converter's buffer has.
  const std::uint32_t capacity = outputRate;
  std::vector<float> samples(2 * capacity);
  std::vector<std::int16_t> pcm(2 * capacity);

  StereoBlocks blocks(inputRate);
  for (auto _ : state) {
    spx_uint32_t used = blocks.frames();
    spx_uint32_t made = capacity;
    error = speex_resampler_process_interleaved_float(resampler.get(), blocks.NextInterleaved(),
                                                      &used, samples.data(), &made);
    if (error != RESAMPLER_ERR_SUCCESS || used != blocks.frames()) {
      state.SkipWithError("speex_resampler_process_interleaved_float did not take the whole block");
      break;
    }
    FloatsToPcm16(samples.data(), 2 * std::size_t{made}, pcm.data());
    benchmark::DoNotOptimize(pcm.data());
    benchmark::ClobberMemory();
  }
  CountRealtime(state, blocks.frames(), inputRate);
}

BENCHMARK(SpeexdspQ5Stereo16)->Apply(RatePairs);

}  // namespace
}  // namespace zel5::bench
