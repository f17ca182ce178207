// A sound file as libsndfile decodes it, and the measures the tests compare
// a lossy recording with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel5::test {

struct DecodedFile {
  bool opened = false;
  int format = 0;  // SF_FORMAT_*
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved, every frame libsndfile reads

  std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

DecodedFile DecodeFile(const std::string& path);

// Frames of a rising tone per channel, at half of full scale, from frame
// start on: channel c starts at (c + 1) * hertz and rises by hertz per
// second. Unlike a steady sine it repeats nowhere, so a decoded copy lines
// up with it at one delay only.
std::vector<std::int16_t> Chirps(std::size_t frames, int channels, int rate, double hertz,
                                 std::size_t start = 0);

// How a decoded lossy recording compares with what was written: the delay
// (decoded frame d matches written frame d - delay) that fits best within
// maxDelay frames either way, and the signal-to-noise ratio in dB of the
// written signal against the difference, over the frames both hold.
struct Comparison {
  long delay = 0;
  double snrDb = 0.0;
  std::size_t comparedFrames = 0;
};
Comparison CompareLossy(const std::vector<std::int16_t>& written,
                        const std::vector<std::int16_t>& decoded, int channels, long maxDelay);

}  // namespace zel5::test
