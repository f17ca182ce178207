// The whole converter as a stream drives it: 16-bit stereo in and out, set
// up for one second of input (the stream's ring buffer), then fed 10 ms
// blocks of doubles one after another. ConvertSamples writes 16-bit PCM.
// FormatConverterStereo16 is the classic path, FormatConverterHqStereo16
// the high-quality one; FormatConverterHqInit times the high-quality
// path's set-up, made when a stream's ring is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/format_converter.h"
#include "rate_pairs.h"
#include "stereo_blocks.h"

namespace zel5::bench {
namespace {

WAVEFORMATEX StereoPcm16(std::uint32_t rate) {
  return WAVEFORMATEX{ZEL5_WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
}

constexpr ConverterOptions kHighQuality{true, ConversionQuality::kHigh};

void ConvertStereo16(benchmark::State& state, const ConverterOptions& options) {
  const auto inputRate = static_cast<std::uint32_t>(state.range(0));
  const auto outputRate = static_cast<std::uint32_t>(state.range(1));
  const WAVEFORMATEX input = StereoPcm16(inputRate);
  const WAVEFORMATEX output = StereoPcm16(outputRate);
  FormatConverterPtr converter = MakeFormatConverter(options);
  std::uint32_t outputBytes = 0;
  if (converter == nullptr ||
      converter->Init(&input, input.nAvgBytesPerSec, &output, &outputBytes) != S_OK) {
    state.SkipWithError("Init refused the formats");
    return;
  }
  std::vector<std::uint8_t> pcm(outputBytes);

  StereoBlocks blocks(inputRate);
  for (auto _ : state) {
    std::uint32_t written = 0;
    if (converter->ConvertSamples(blocks.NextSplit(), pcm.data(), outputBytes, &written) != S_OK) {
      state.SkipWithError("ConvertSamples failed");
      break;
    }
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  CountRealtime(state, blocks.frames(), inputRate);
}

void FormatConverterStereo16(benchmark::State& state) {
  ConvertStereo16(state, {});
}

void FormatConverterHqStereo16(benchmark::State& state) {
  ConvertStereo16(state, kHighQuality);
}

void FormatConverterHqInit(benchmark::State& state) {
  const WAVEFORMATEX input = StereoPcm16(static_cast<std::uint32_t>(state.range(0)));
  const WAVEFORMATEX output = StereoPcm16(static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) {
    FormatConverterPtr converter = MakeFormatConverter(kHighQuality);
    std::uint32_t outputBytes = 0;
    if (converter == nullptr ||
        converter->Init(&input, input.nAvgBytesPerSec, &output, &outputBytes) != S_OK) {
      state.SkipWithError("Init refused the formats");
      break;
    }
    benchmark::DoNotOptimize(outputBytes);
  }
}

BENCHMARK(FormatConverterStereo16)->Apply(RatePairs);
BENCHMARK(FormatConverterHqStereo16)->Apply(RatePairs);
BENCHMARK(FormatConverterHqInit)->Apply(ChangedRatePairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel5::bench
