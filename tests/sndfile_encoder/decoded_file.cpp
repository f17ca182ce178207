#include "sndfile_encoder/decoded_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace zel5::test {

DecodedFile DecodeFile(const std::string& path) {
  DecodedFile decoded;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    return decoded;
  }
  decoded.opened = true;
  decoded.format = info.format;
  decoded.rate = info.samplerate;
  decoded.channels = info.channels;
  // A file left mid-recording may not state its length: read to the end.
  std::vector<std::int16_t> chunk(4096 * static_cast<std::size_t>(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_short(file, chunk.data(), 4096);
    if (got <= 0) {
      break;
    }
    decoded.samples.insert(decoded.samples.end(), chunk.begin(),
                           chunk.begin() + got * info.channels);
  }
  sf_close(file);
  return decoded;
}

std::vector<std::int16_t> Chirps(std::size_t frames, int channels, int rate, double hertz,
                                 std::size_t start) {
  std::vector<std::int16_t> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(start + i) / rate;
    for (int c = 0; c < channels; ++c) {
      const double phase = 2.0 * std::numbers::pi * (hertz * (c + 1) * t + hertz * t * t / 2.0);
      samples[i * channels + c] = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(phase)));
    }
  }
  return samples;
}

namespace {

// Error and signal energy of decoded against written at one delay.
std::pair<double, double> Energies(const std::vector<std::int16_t>& written,
                                   const std::vector<std::int16_t>& decoded, int channels,
                                   long delay, std::size_t* frames) {
  const long writtenFrames = static_cast<long>(written.size() / channels);
  const long decodedFrames = static_cast<long>(decoded.size() / channels);
  double error = 0.0;
  double signal = 0.0;
  std::size_t count = 0;
  for (long w = 0; w < writtenFrames; ++w) {
    const long d = w + delay;
    if (d < 0 || d >= decodedFrames) {
      continue;
    }
    for (int c = 0; c < channels; ++c) {
      const double x = written[static_cast<std::size_t>(w) * channels + c];
      const double y = decoded[static_cast<std::size_t>(d) * channels + c];
      error += (x - y) * (x - y);
      signal += x * x;
    }
    ++count;
  }
  *frames = count;
  return {error, signal};
}

}  // namespace

Comparison CompareLossy(const std::vector<std::int16_t>& written,
                        const std::vector<std::int16_t>& decoded, int channels, long maxDelay) {
  // The delay is found on a stretch of 8192 frames from the written middle,
  // then the whole recording is compared at that delay.
  const std::size_t writtenFrames = written.size() / channels;
  const std::size_t from = writtenFrames > 8192 ? (writtenFrames - 8192) / 2 : 0;
  const std::size_t count = std::min<std::size_t>(8192, writtenFrames);
  const std::vector<std::int16_t> stretch(written.begin() + from * channels,
                                          written.begin() + (from + count) * channels);
  long bestDelay = 0;
  double bestError = std::numeric_limits<double>::infinity();
  for (long delay = -maxDelay; delay <= maxDelay; ++delay) {
    std::size_t frames = 0;
    const auto [error, signal] =
        Energies(stretch, decoded, channels, delay + static_cast<long>(from), &frames);
    if (frames == count && error < bestError) {
      bestError = error;
      bestDelay = delay;
    }
  }
  Comparison comparison;
  const auto [error, signal] =
      Energies(written, decoded, channels, bestDelay, &comparison.comparedFrames);
  comparison.delay = bestDelay;
  comparison.snrDb = error == 0.0 ? 200.0 : 10.0 * std::log10(signal / error);
  return comparison;
}

}  // namespace zel5::test
