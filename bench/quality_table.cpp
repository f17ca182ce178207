// zel5-quality: what each converter of the benchmarks does to the signals
// the high-quality path's tests measure, printed as the Markdown table of
// docs/performance.md. Every converter takes one channel in 10 ms blocks
// and gives doubles or floats, before any 16-bit step:
//   - THD+N of a 1 kHz sine at -6 dBFS on the six changed rate pairs;
//   - what is left of a 10 kHz tone going from 48000 Hz to 8000 Hz;
//   - the level of a tone at 0.45 of the lower rate, 44100 Hz to 48000 Hz.
// Ours is the high-quality rate change as the converter drives it; the
// libraries run as their benchmarks set them up.
#include <samplerate.h>
#include <soxr.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "convert/high_quality_rate.h"
#include "convert/tone_fit.h"

namespace zel5::bench {
namespace {

// Converts a whole mono signal block by block; the output at the output
// rate.
using Converter =
    std::function<std::vector<double>(std::uint32_t, std::uint32_t, const std::vector<double>&)>;

template <typename Fn>
void ForEachBlock(std::uint32_t inputRate, const std::vector<double>& signal, Fn fn) {
  const std::size_t block = inputRate / 100;
  for (std::size_t at = 0; at < signal.size(); at += block) {
    fn(signal.data() + at, std::min(block, signal.size() - at));
  }
}

std::vector<double> Ours(std::uint32_t inputRate, std::uint32_t outputRate,
                         const std::vector<double>& signal) {
  HighQualityRate rate;
  rate.Prepare(inputRate, outputRate, 1);
  std::vector<double> out;
  ForEachBlock(inputRate, signal, [&](const double* samples, std::size_t n) {
    std::vector<double> in(samples, samples + n);
    const auto frames = static_cast<std::uint32_t>(n);
    std::vector<double> part(rate.OutputCount(frames));
    rate.Process({frames, in.data(), nullptr}, part.data(), nullptr, part.size());
    out.insert(out.end(), part.begin(), part.end());
  });
  return out;
}

struct SoxrDelete {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

std::vector<double> Soxr(std::uint32_t inputRate, std::uint32_t outputRate,
                         const std::vector<double>& signal) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDelete> resampler(
      soxr_create(inputRate, outputRate, 1, nullptr, &io, &quality, &runtime));
  std::vector<double> out;
  std::vector<double> part(outputRate);
  ForEachBlock(inputRate, signal, [&](const double* samples, std::size_t n) {
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(resampler.get(), samples, n, &used, part.data(), part.size(), &made);
    out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(made));
  });
  return out;
}

Converter Samplerate(int converterType) {
  return [converterType](std::uint32_t inputRate, std::uint32_t outputRate,
                         const std::vector<double>& signal) {
    int error = 0;
    SRC_STATE* converter = src_new(converterType, 1, &error);
    std::vector<double> out;
    std::vector<float> in;
    std::vector<float> part(outputRate);
    SRC_DATA data{};
    data.src_ratio = static_cast<double>(outputRate) / inputRate;
    ForEachBlock(inputRate, signal, [&](const double* samples, std::size_t n) {
      in.assign(samples, samples + n);
      data.data_in = in.data();
      data.input_frames = static_cast<long>(n);
      data.data_out = part.data();
      data.output_frames = static_cast<long>(part.size());
      src_process(converter, &data);
      out.insert(out.end(), part.begin(), part.begin() + data.output_frames_gen);
    });
    src_delete(converter);
    return out;
  };
}

std::vector<double> Speexdsp(std::uint32_t inputRate, std::uint32_t outputRate,
                             const std::vector<double>& signal) {
  int error = 0;
  SpeexResamplerState* resampler = speex_resampler_init(1, inputRate, outputRate, 5, &error);
  std::vector<double> out;
  std::vector<float> in;
  std::vector<float> part(outputRate);
  ForEachBlock(inputRate, signal, [&](const double* samples, std::size_t n) {
    in.assign(samples, samples + n);
    spx_uint32_t used = static_cast<spx_uint32_t>(n);
    spx_uint32_t made = static_cast<spx_uint32_t>(part.size());
    speex_resampler_process_float(resampler, 0, in.data(), &used, part.data(), &made);
    out.insert(out.end(), part.begin(), part.begin() + made);
  });
  speex_resampler_destroy(resampler);
  return out;
}

// The output from a quarter second on, past every converter's delay.
std::vector<double> Settled(const Converter& convert, std::uint32_t inputRate,
                            std::uint32_t outputRate, double hz, double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * inputRate);
  std::vector<double> out = convert(inputRate, outputRate, test::Tone(frames, hz / inputRate, 0.5));
  out.erase(out.begin(), out.begin() + outputRate / 4);
  return out;
}

std::string Db(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace
}  // namespace zel5::bench

int main() {
  using namespace zel5::bench;
  const struct {
    const char* name;
    Converter convert;
  } converters[] = {
      {"Zel5Record high quality", Ours},
      {"libsoxr HQ", Soxr},
      {"libsamplerate SINC_MEDIUM", Samplerate(SRC_SINC_MEDIUM_QUALITY)},
      {"libsamplerate SINC_FASTEST", Samplerate(SRC_SINC_FASTEST)},
      {"speexdsp quality 5", Speexdsp},
  };
  const std::uint32_t pairs[][2] = {{44100, 48000}, {48000, 44100}, {11025, 48000},
                                    {8000, 44100},  {44100, 22050}, {22050, 44100}};
  std::printf("| Converter |");
  for (const auto& pair : pairs) {
    std::printf(" THD+N, %u → %u (dB) |", pair[0], pair[1]);
  }
  std::printf(" 10 kHz left, 48000 → 8000 (dB) | Level at 0.45, 44100 → 48000 (dB) |\n|---|");
  for (std::size_t i = 0; i < std::size(pairs) + 2; ++i) {
    std::printf("---:|");
  }
  std::printf("\n");
  for (const auto& converter : converters) {
    std::printf("| %s |", converter.name);
    for (const auto& pair : pairs) {
      const std::vector<double> out = Settled(converter.convert, pair[0], pair[1], 1000.0, 1.5);
      std::printf(" %s |", Db(zel5::test::FitTone(out, 1000.0 / pair[1]).residualDb).c_str());
    }
    const std::vector<double> alias = Settled(converter.convert, 48000, 8000, 10000.0, 1.5);
    double power = 0.0;
    for (const double v : alias) {
      power += v * v;
    }
    const double rms = std::sqrt(power / static_cast<double>(alias.size()));
    std::printf(" %s |", Db(zel5::test::DbOf(rms, 0.5 / std::sqrt(2.0))).c_str());
    const double edge = 0.45 * 44100.0;
    const std::vector<double> top = Settled(converter.convert, 44100, 48000, edge, 1.0);
    std::printf(" %.3f |\n",
                zel5::test::DbOf(zel5::test::FitTone(top, edge / 48000.0).amplitude, 0.5));
  }
  return 0;
}
