// The recent audio of one host stream, already converted to the mix format,
// in a ring of bytes that the mixer reads from.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/format_converter.h"
#include "zel5/sample_block.h"
#include "zel5/wave_format.h"

namespace zel5 {

// The stream's own format, as the host states it.
struct RingInput {
  std::uint32_t rate;
  std::int32_t channels;
  std::int32_t bits;
};

// Not locked: the mixer serialises every call. Made on any thread.
class StreamBuffer final {
 public:
  // Allocates everything a write needs and designs the converter's
  // filters, which takes up to a few milliseconds. Throws std::bad_alloc.
  StreamBuffer(const RingInput& input, const WAVEFORMATEX& mixFormat,
               const ConverterOptions& conversion = {});
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  // Converts a block of the stream (null or without a left array: nothing)
  // and appends it, dropping the oldest audio when the ring overruns. A
  // block too long for the ring, which cannot grow for want of memory,
  // keeps its newest part.
  void Write(const SampleBlock* block);
  // Unread bytes: always whole mix frames, always fewer than RingSize().
  std::uint32_t Available() const;
  // Adds up to byteCount / 2 unread samples to sums[0], sums[1], ... and
  // consumes them.
  void MixInto(std::int32_t* sums, std::uint32_t byteCount);

  // Two seconds of the mix format; more once a block longer than a second
  // needed the room.
  std::uint32_t RingSize() const { return ringSize_; }
  // One second of the stream's own format: the most one conversion takes.
  std::uint32_t InputByteLimit() const { return inputByteLimit_; }
  // Bytes of one frame of the stream's own format.
  std::uint32_t InputFrameSize() const { return inputFrameSize_; }

  // Mix frames the conversions have appended since the ring was made, the
  // dropped ones included, and how many appends dropped the oldest audio to
  // make room: what the stream gave the mix, and whether any of it was lost.
  std::uint64_t FramesReceived() const { return framesReceived_; }
  std::uint64_t Overruns() const { return overruns_; }

 private:
  void Append(const std::uint8_t* bytes, std::uint32_t count);
  // Grows the ring, keeping its audio, so that a block of this many frames
  // fits whole beside it with a second to spare; without the memory it
  // stays as it is.
  void MakeRoomFor(std::uint32_t frames);

  FormatConverterPtr converter_;
  std::uint32_t ringSize_;
  std::unique_ptr<std::uint8_t[]> ring_;
  std::uint32_t readPosition_ = 0;
  std::uint32_t writePosition_ = 0;
  std::uint32_t mixFrameSize_;
  std::uint32_t mixSecondSize_;
  std::uint32_t inputFrameSize_ = 0;
  std::uint32_t inputByteLimit_ = 0;
  std::uint32_t scratchSize_ = 0;
  std::unique_ptr<std::uint8_t[]> scratch_;
  std::uint64_t framesReceived_ = 0;
  std::uint64_t overruns_ = 0;
};

}  // namespace zel5
