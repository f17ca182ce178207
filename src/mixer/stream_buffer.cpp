#include "mixer/stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "mixer/mix_format.h"

namespace zel5 {
namespace {

void AddSamples(const std::uint8_t* bytes, std::uint32_t count, std::int32_t* sums) {
  for (std::uint32_t i = 0; i < count; ++i) {
    sums[i] += static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
}

}  // namespace

// The ring holds converted audio, so it is two seconds of the mix format, not
// of the stream's own: it is then a whole number of mix frames, and holds a
// second of any stream, converted, with room for the next.
StreamBuffer::StreamBuffer(const RingInput& input, const WAVEFORMATEX& mixFormat,
                           const ConverterOptions& conversion)
    : converter_(MakeFormatConverter(conversion)),
      ringSize_(2u * mixFormat.nSamplesPerSec * mixFormat.nBlockAlign),
      ring_(std::make_unique_for_overwrite<std::uint8_t[]>(ringSize_)),
      mixFrameSize_(mixFormat.nBlockAlign),
      mixSecondSize_(mixFormat.nSamplesPerSec * mixFormat.nBlockAlign) {
  if (!converter_) {
    throw std::bad_alloc();
  }
  const std::uint32_t rate = input.rate;
  const auto channels = static_cast<std::uint16_t>(input.channels);
  const auto bits = static_cast<std::uint16_t>(input.bits);
  // The stream's whole frame, so that one second of input is its rate in
  // frames for every format, the length the scratch array is sized for.
  inputFrameSize_ = static_cast<std::uint32_t>(channels) * bits / 8;
  inputByteLimit_ = inputFrameSize_ * rate;
  const auto blockAlign = static_cast<std::uint16_t>(inputFrameSize_);
  const WAVEFORMATEX inputFormat{ZEL5_WAVE_FORMAT_PCM, channels, rate, rate * blockAlign,
                                 blockAlign,           bits,     0};
  // A format the converter refuses (no rate, no whole bytes per frame)
  // leaves the scratch size at 0, and the stream records nothing.
  converter_->Init(&inputFormat, inputByteLimit_, &mixFormat, &scratchSize_);
  scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(scratchSize_);
}

void StreamBuffer::Write(const SampleBlock* block) {
  if (block == nullptr) {
    return;
  }
  // A block longer than the one second the scratch array holds goes into a
  // ring grown to hold all of its pieces.
  if (block->count > PieceFrames()) {
    MakeRoomFor(block->count);
  }
  ConvertPieces(*block,
                [this](const std::uint8_t* bytes, std::uint32_t count) { Append(bytes, count); });
}

void StreamBuffer::Append(const std::uint8_t* bytes, std::uint32_t count) {
  // A ring size that wrapped to exactly 0 (a mix format whose two seconds are
  // a multiple of 4 GiB) leaves nothing to write into.
  if (count == 0 || ringSize_ == 0) {
    return;
  }
  framesReceived_ += count / mixFrameSize_;
  const bool overrun = std::uint64_t{Available()} + count >= ringSize_;
  // Under a mix rate so far below the stream's that no rate correction
  // follows the factors (a 4 MHz stream into a 10 Hz mix), the coarsest
  // ratio can give one second more than the ring holds: only the newest
  // part can stay.
  if (count > ringSize_) {
    bytes += count - ringSize_;
    count = ringSize_;
  }
  const std::uint32_t toEnd = std::min(count, ringSize_ - writePosition_);
  std::memcpy(ring_.get() + writePosition_, bytes, toEnd);
  std::memcpy(ring_.get(), bytes + toEnd, count - toEnd);
  writePosition_ = static_cast<std::uint32_t>((std::uint64_t{writePosition_} + count) % ringSize_);
  // An overrun keeps the newest ring size less one mix frame: the read
  // position stays on a frame boundary, so left stays left.
  if (overrun) {
    ++overruns_;
    readPosition_ =
        static_cast<std::uint32_t>((std::uint64_t{writePosition_} + mixFrameSize_) % ringSize_);
  }
}

void StreamBuffer::MakeRoomFor(std::uint32_t frames) {
  if (mixFrameSize_ == 0 || PieceFrames() == 0) {
    return;
  }
  const std::uint64_t rate = PieceFrames();
  const std::uint64_t mixRate = mixSecondSize_ / mixFrameSize_;
  // The resampler may give one frame more than the ratio in each piece.
  const std::uint64_t pieces = frames / rate + 1;
  const std::uint64_t converted = (frames * mixRate + rate - 1) / rate + pieces;
  const std::uint64_t held = Available();
  const std::uint64_t wanted = held + converted * mixFrameSize_ + mixSecondSize_;
  if (wanted <= ringSize_ || wanted > kLargestRing) {
    return;
  }
  std::unique_ptr<std::uint8_t[]> grown;
  try {
    grown = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
  } catch (const std::bad_alloc&) {
    return;
  }
  const std::uint64_t toEnd = std::min<std::uint64_t>(held, ringSize_ - readPosition_);
  std::memcpy(grown.get(), ring_.get() + readPosition_, toEnd);
  std::memcpy(grown.get() + toEnd, ring_.get(), held - toEnd);
  ring_ = std::move(grown);
  ringSize_ = static_cast<std::uint32_t>(wanted);
  readPosition_ = 0;
  writePosition_ = static_cast<std::uint32_t>(held);
}

std::uint32_t StreamBuffer::Available() const {
  return writePosition_ >= readPosition_ ? writePosition_ - readPosition_
                                         : ringSize_ - readPosition_ + writePosition_;
}

// The pump mixes every ring on the host's thread: the unread audio is
// added in at most two runs (up to the ring's end, then from its start),
// each a plain loop the compiler vectorises.
void StreamBuffer::MixInto(std::int32_t* sums, std::uint32_t byteCount) {
  const std::uint32_t samples = std::min(byteCount, Available()) / 2;
  if (samples == 0) {
    return;
  }
  const std::uint32_t toEnd = std::min(samples, (ringSize_ - readPosition_) / 2);
  AddSamples(ring_.get() + readPosition_, toEnd, sums);
  AddSamples(ring_.get(), samples - toEnd, sums + toEnd);
  readPosition_ =
      static_cast<std::uint32_t>((std::uint64_t{readPosition_} + 2 * samples) % ringSize_);
}

}  // namespace zel5
