// All host streams' audio, each in a ring of its own in one common format,
// summed into blocks of 16-bit PCM for the encoder.
#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "convert/format_converter.h"
#include "mixer/ring_maker.h"
#include "platform/lock.h"
#include "zel5/host_interfaces.h"
#include "zel5/wave_format.h"

namespace zel5 {

class StreamBuffer;

// What a ring is found by: the stream's id and the format its ring converts
// from. A host that gives an id to a stream of another format, without
// closing the first, gets a ring for each.
struct StreamKey {
  std::uint32_t id;
  std::uint32_t rate;
  std::int32_t channels;
  std::int32_t bits;
  auto operator<=>(const StreamKey&) const = default;
};

// A new stream's ring is made on the mixer's own thread (RingMaker), so the
// host's thread that brings its first block does not wait while the
// converter designs its filters; the stream's blocks are kept meanwhile and
// written into the ring when it comes. Rings come in the order their
// streams came, so the first stream still starts the timeline. Mix and
// RemoveStream wait for the rings on order, which are then placed as if
// they had been made at once.
class StreamMixer final {
 public:
  // The stream fixes the mix format for the mixer's life; it is not entered
  // as a stream. Starts the ring maker's thread. Throws std::bad_alloc,
  // also for a rate too high to mix in.
  explicit StreamMixer(HostStream& formatSource, RingMaking making = RingMaking::kWorkerThread);
  // A mix format asked for: 16-bit PCM of 1 or 2 channels (MixFormatOf).
  // Throws std::bad_alloc.
  explicit StreamMixer(const WAVEFORMATEX& mixFormat,
                       RingMaking making = RingMaking::kWorkerThread);
  ~StreamMixer();
  StreamMixer(const StreamMixer&) = delete;
  StreamMixer& operator=(const StreamMixer&) = delete;

  // Unlocked: written only by the constructor.
  WAVEFORMATEX GetMixFormat() const { return mixFormat_; }
  // How the rings made from now on convert; rings already made keep theirs.
  void SetConversion(const ConverterOptions& conversion);
  // Open streams: those given to AddStreamData and not removed since.
  std::uint32_t StreamCount() const;
  // Rings that Mix still reads: open streams' (made or on order) and
  // removed streams' with unread audio.
  std::uint32_t RingCount() const;
  // Of every ring this mixer has made, open or since closed and freed: the
  // mix frames their conversions gave them, and how many times one dropped
  // its oldest audio because it was full. A mix that keeps up never
  // overruns. Wait for the rings on order, so that each stream's figures
  // are whole.
  std::uint64_t FramesReceived();
  std::uint64_t Overruns();
  // Converts the stream's current block into its ring, ordered on its first
  // data (until the ring is made the block is kept), and gives what the
  // next Mix would then take before its limit of a second, in bytes of the
  // mix format, or 0 when no ring has audio; a ring still on order adds
  // nothing to it yet. The mixer's first ring starts the timeline; every
  // later one joins it. A failed allocation (std::bad_alloc) leaves the
  // mixer unchanged; a ring that could not be made loses the blocks kept
  // for it, and the stream's next block orders it again. The conversion
  // runs outside the mixer's lock: other streams' calls and Mix wait only
  // for its appends.
  std::uint32_t AddStreamData(HostStream& stream);
  // Closes every entry of the stream's id, whatever its format; an unknown id
  // changes nothing.
  void RemoveStream(HostStream& stream);
  // The next mixed block and its byte count, or null and 0 when no ring has
  // audio. Waits for the rings on order. The timeline runs as far as the least that a settled ring
  // with audio holds (the mixer's first ring, or one mixed before, of an open stream), or without
  // one as far as the most that any other ring holds; the block is that much, at most a second. A
  // ring that joined since ends where the timeline ends, and waits, still joined, while it starts
  // past the block; a closed stream's ring starts the block. The block is valid until the next Mix;
  // one caller at a time.
  const std::int16_t* Mix(std::uint32_t& byteCount);
  // Mixes the timeline's audio now into the block the next Mix gives, as
  // far as the block's second has room, so that Mix has only the rest to
  // do: a pump that mixes half a second of eight rings at once holds its
  // host thread several times longer than the pieces do. Each piece is
  // placed as Mix places its block. The timeline's last tenth of a second
  // stays for Mix, and nothing is mixed ahead while a stream that joined
  // since the last mix waits to be placed, which Mix does. Gives the bytes
  // the block now holds.
  // One caller at a time, with Mix.
  std::uint32_t MixAhead();

 private:
  // A block kept for a ring on order.
  struct KeptBlock {
    std::vector<double> left;
    std::vector<double> right;
    bool hasRight;
  };
  // A stream whose ring is on order, and its blocks so far.
  struct RingOnOrder {
    StreamKey key;
    std::shared_ptr<RingOrder> order;
    std::vector<KeptBlock> blocks;
  };

  // Unlocked: the timeline's amount before a mix's limit of a second, what
  // AddStreamData gives.
  std::uint32_t TimelineAmount() const;
  // Unlocked: enters the rings made, in the order their streams came,
  // stopping at the first not yet made unless asked to wait for each.
  void EnterMadeRings(bool wait);
  // Unlocked: a made ring takes its place and its kept blocks.
  void Enter(const StreamKey& key, std::shared_ptr<StreamBuffer> ring,
             std::vector<KeptBlock>& blocks);
  // Unlocked: the stream's ring, or null with the block kept for a ring on
  // order (ordered now when it is the stream's first).
  std::shared_ptr<StreamBuffer> RingFor(const StreamKey& key, const SampleBlock* block);
  // Unlocked: mixes up to `room` bytes of the timeline (TimelineAmount, as
  // the caller read it) onto the end of the block, gives the bytes added.
  std::uint32_t MixPiece(std::uint32_t timeline, std::uint32_t room);
  // Converts a block into a ring and appends it, counting what it adds.
  // Every step on the ring itself (growing, appending) runs under ringLock,
  // the mixer's lock, when given, and the conversion without it; null for
  // a ring no other thread sees yet, under the caller's hold.
  void WriteCounted(StreamBuffer& ring, const SampleBlock& block, platform::Lock* ringLock);
  // Unlocked: appends converted bytes to a ring, counting what they add.
  void AppendCounted(StreamBuffer& ring, const std::uint8_t* bytes, std::uint32_t count);

  mutable platform::Lock lock_;
  const WAVEFORMATEX mixFormat_;
  ConverterOptions conversion_;
  std::map<StreamKey, std::shared_ptr<StreamBuffer>> streams_;
  // In the order the streams came.
  std::deque<RingOnOrder> onOrder_;
  std::multimap<StreamKey, std::shared_ptr<StreamBuffer>> closing_;
  // Rings of open streams not yet placed on the timeline by a Mix.
  std::set<const StreamBuffer*> joined_;
  // Set by the first ring: the mixer lives for one link, so that ring is
  // the recording's first.
  bool timelineStarted_ = false;
  const std::uint32_t mixBufferSize_;
  std::unique_ptr<std::int16_t[]> mixBuffer_;
  std::unique_ptr<std::int32_t[]> sums_;
  // Bytes of the next block mixed ahead.
  std::uint32_t mixedAhead_ = 0;
  std::uint64_t framesReceived_ = 0;
  std::uint64_t overruns_ = 0;
  // Last, so that its thread stops first.
  RingMaker maker_;
};

}  // namespace zel5
