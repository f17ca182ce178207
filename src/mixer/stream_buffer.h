// The recent audio of one host stream, already converted to the mix format,
// in a ring of bytes that the mixer reads from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>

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

// Two parts guarded apart, so that a stream's conversion holds up neither
// the other streams' writes nor the mix: the converter (ConvertPieces),
// which one thread at a time uses under ConversionMutex, and the ring
// (every other call), whose calls the mixer serialises. Made on any
// thread.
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
  // keeps its newest part. Both parts at once: for a ring no other thread
  // sees.
  void Write(const SampleBlock* block);

  // The converter's part. Converts the block in pieces of at most a second
  // (PieceFrames) into the scratch array and hands each to
  // append(const std::uint8_t* bytes, std::uint32_t count), which passes it
  // to Append; the ring is not touched here. A block longer than a piece
  // wants MakeRoomFor first, so that none of it is lost.
  template <typename AppendPiece>
  void ConvertPieces(const SampleBlock& block, AppendPiece&& append);
  std::mutex& ConversionMutex() { return converting_; }
  // Frames of the stream's own format that one conversion takes: a second,
  // or 0 for a format the converter refused, which records nothing.
  std::uint32_t PieceFrames() const {
    return inputFrameSize_ == 0 ? 0 : inputByteLimit_ / inputFrameSize_;
  }

  // The ring's part.
  // Appends converted bytes (whole mix frames), dropping the oldest audio
  // when the ring overruns.
  void Append(const std::uint8_t* bytes, std::uint32_t count);
  // Grows the ring, keeping its audio, so that a block of this many frames
  // of the stream's own format fits whole beside it with a second to spare;
  // without the memory it stays as it is.
  void MakeRoomFor(std::uint32_t frames);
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
  std::mutex converting_;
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

template <typename AppendPiece>
void StreamBuffer::ConvertPieces(const SampleBlock& block, AppendPiece&& append) {
  const std::uint32_t pieceFrames = PieceFrames();
  if (block.left == nullptr || pieceFrames == 0) {
    return;
  }
  // The pieces keep the converter's filters in step with the stream even
  // when the ring keeps only the newest of them.
  for (std::uint32_t done = 0; done < block.count;) {
    const std::uint32_t frames = std::min(pieceFrames, block.count - done);
    const SampleBlock piece{frames, block.left + done,
                            block.right == nullptr ? nullptr : block.right + done};
    std::uint32_t produced = 0;
    converter_->ConvertSamples(piece, scratch_.get(), scratchSize_, &produced);
    append(static_cast<const std::uint8_t*>(scratch_.get()), produced);
    done += frames;
  }
}

}  // namespace zel5
