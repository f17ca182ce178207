// Where a stream's samples come from: a generator or an audio file, with
// the format the stream reports to the plug-in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zel5::host {

struct StreamFormat {
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::int32_t bits = 0;  // nominal, as the stream reports it
};

class StreamSource {
 public:
  virtual ~StreamSource() = default;

  virtual const StreamFormat& format() const = 0;
  // Frames the stream is meant to last.
  virtual std::uint64_t frames() const = 0;
  // Fills left with channel 0 and right (empty for one channel) with
  // channel 1 of the next frames, as many as left holds; returns the frames
  // given, fewer only when the source ends early.
  virtual std::size_t Read(std::span<double> left, std::span<double> right) = 0;
};

}  // namespace zel5::host
