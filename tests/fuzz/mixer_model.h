// What the mixer must give, worked out the plain way: each stream's
// converted audio in a queue that keeps the newest ring size less one frame
// on an overrun (the ring growing first for a block longer than a second),
// and a mix that sums the same amount of every queue with audio and clamps
// once. The timeline runs as far as the least that a settled open queue
// with audio holds (the first queue, or one mixed before), or without one
// as far as the most that another queue holds; a block is that much, at
// most a second. A joined queue's audio ends where the timeline ends, and a
// closing one's starts where the block starts. Mixing ahead mixes a piece
// the same way onto the next block.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "convert/format_converter.h"
#include "zel5/host_interfaces.h"
#include "zel5/wave_format.h"

namespace zel5::fuzz {

class MixerModel {
 public:
  explicit MixerModel(const WAVEFORMATEX& mixFormat) : mixFormat_(mixFormat) {}

  // The stream's first data makes its queue, as the mixer makes its ring.
  void Write(HostStream& stream);
  void Remove(std::uint32_t id);
  // The next mixed block, or nothing when no queue has audio.
  std::optional<std::vector<std::int16_t>> Mix();
  // While no queue is joined, mixes all but the timeline's last tenth of a
  // second onto the next block, as far as its second has room.
  void MixAhead();

  std::uint32_t OpenCount() const { return static_cast<std::uint32_t>(open_.size()); }
  std::uint32_t QueueCount() const {
    return static_cast<std::uint32_t>(open_.size() + closing_.size());
  }
  // Bytes a ring that never grew holds at most: its size less one mix frame.
  std::uint32_t MostHeld() const;
  // The bytes of one converted second of this stream, the scratch array its
  // ring gets.
  std::uint32_t ScratchSize(HostStream& stream) const { return MakeQueue(stream).scratchSize; }

 private:
  struct Queue {
    FormatConverterPtr converter;
    std::uint32_t pieceFrames = 0;
    std::uint32_t scratchSize = 0;
    std::unique_ptr<std::uint8_t[]> scratch;
    std::deque<std::int16_t> samples;
    std::uint64_t ringSize = 0;
    // Not yet placed on the timeline by a mix; never true of the first.
    bool joined = true;
  };
  void MakeRoomFor(Queue& queue, std::uint32_t frames) const;
  Queue MakeQueue(HostStream& stream) const;
  void Append(Queue& queue, const std::uint8_t* bytes, std::uint32_t count) const;
  std::uint32_t RingSize() const { return 2u * mixFormat_.nSamplesPerSec * mixFormat_.nBlockAlign; }
  // In samples: how far the timeline runs.
  std::size_t Timeline() const;
  // Mixes up to `room` samples of the timeline onto the end of ahead_.
  void MixPiece(std::size_t room);

  WAVEFORMATEX mixFormat_;
  std::map<std::uint32_t, Queue> open_;
  std::list<Queue> closing_;
  bool timelineStarted_ = false;
  // The next block, as far as it is mixed ahead.
  std::vector<std::int16_t> ahead_;
};

}  // namespace zel5::fuzz
