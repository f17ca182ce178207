#include "mixer/stream_mixer.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "mixer/mix_format.h"
#include "mixer/stream_buffer.h"

namespace zel5 {

StreamMixer::StreamMixer(HostStream& formatSource, RingMaking making)
    : StreamMixer(MixFormatFor(formatSource), making) {}

StreamMixer::StreamMixer(const WAVEFORMATEX& mixFormat, RingMaking making)
    : mixFormat_(mixFormat),
      mixBufferSize_(mixFormat_.nAvgBytesPerSec),
      mixBuffer_(std::make_unique<std::int16_t[]>(mixBufferSize_ / 2)),
      sums_(std::make_unique_for_overwrite<std::int32_t[]>(mixBufferSize_ / 2)),
      maker_(making) {}

StreamMixer::~StreamMixer() = default;

void StreamMixer::SetConversion(const ConverterOptions& conversion) {
  platform::ScopedLock hold(lock_);
  conversion_ = conversion;
}

std::uint32_t StreamMixer::StreamCount() const {
  platform::ScopedLock hold(lock_);
  return static_cast<std::uint32_t>(streams_.size() + onOrder_.size());
}

std::uint32_t StreamMixer::RingCount() const {
  platform::ScopedLock hold(lock_);
  return static_cast<std::uint32_t>(streams_.size() + onOrder_.size() + closing_.size());
}

std::uint64_t StreamMixer::FramesReceived() {
  platform::ScopedLock hold(lock_);
  EnterMadeRings(true);
  return framesReceived_;
}

std::uint64_t StreamMixer::Overruns() {
  platform::ScopedLock hold(lock_);
  EnterMadeRings(true);
  return overruns_;
}

std::uint32_t StreamMixer::AddStreamData(HostStream& stream) {
  const StreamKey key{stream.GetStreamId(), stream.GetSampleRate(), stream.GetChannels(),
                      stream.GetBitsPerSample()};
  const SampleBlock* block = stream.GetSamples();
  std::shared_ptr<StreamBuffer> ring;
  {
    platform::ScopedLock hold(lock_);
    ring = RingFor(key, block);
    if (ring == nullptr || block == nullptr) {
      return TimelineAmount();
    }
  }
  // The conversion runs outside the mixer's lock, so that the other
  // streams' calls and the pump's mix wait only for the appends; a second
  // thread with a block of the same stream waits for this one, keeping the
  // stream's order.
  std::lock_guard converting(ring->ConversionMutex());
  WriteCounted(*ring, *block, &lock_);
  platform::ScopedLock hold(lock_);
  return TimelineAmount();
}

std::shared_ptr<StreamBuffer> StreamMixer::RingFor(const StreamKey& key, const SampleBlock* block) {
  EnterMadeRings(false);
  if (const auto found = streams_.find(key); found != streams_.end()) {
    return found->second;
  }
  auto waiting = std::find_if(onOrder_.begin(), onOrder_.end(),
                              [&key](const RingOnOrder& entry) { return entry.key == key; });
  if (waiting == onOrder_.end()) {
    onOrder_.push_back(RingOnOrder{
        key,
        maker_.Order(RingInput{key.rate, key.channels, key.bits}, mixFormat_, conversion_),
        {}});
    // Made at once when asked, or with no thread to make it.
    EnterMadeRings(false);
    if (const auto found = streams_.find(key); found != streams_.end()) {
      return found->second;
    }
    waiting = onOrder_.end() - 1;
  }
  // The host's arrays are its own only for this call.
  if (block != nullptr && block->left != nullptr) {
    const bool hasRight = block->right != nullptr;
    waiting->blocks.push_back(
        KeptBlock{{block->left, block->left + block->count},
                  hasRight ? std::vector<double>(block->right, block->right + block->count)
                           : std::vector<double>{},
                  hasRight});
  }
  return nullptr;
}

void StreamMixer::EnterMadeRings(bool wait) {
  while (!onOrder_.empty() && (wait || onOrder_.front().order->Ready())) {
    std::shared_ptr<StreamBuffer> ring = onOrder_.front().order->Take();
    RingOnOrder entry = std::move(onOrder_.front());
    onOrder_.pop_front();
    if (ring != nullptr) {
      Enter(entry.key, std::move(ring), entry.blocks);
    }
  }
}

void StreamMixer::Enter(const StreamKey& key, std::shared_ptr<StreamBuffer> ring,
                        std::vector<KeptBlock>& blocks) {
  // The first ring's audio starts the recording, wherever the start was
  // taken, so it is settled from its first sample. Every later ring came
  // some time after the start or the last mix, and is placed by when it
  // came.
  StreamBuffer* const made = ring.get();
  const auto entered = streams_.emplace(key, std::move(ring)).first;
  if (timelineStarted_) {
    // A set that cannot take the ring must not keep the entry either.
    try {
      joined_.insert(made);
    } catch (...) {
      streams_.erase(entered);
      throw;
    }
  }
  timelineStarted_ = true;
  for (KeptBlock& kept : blocks) {
    const SampleBlock block{static_cast<std::uint32_t>(kept.left.size()), kept.left.data(),
                            kept.hasRight ? kept.right.data() : nullptr};
    WriteCounted(*made, block, nullptr);
  }
}

void StreamMixer::WriteCounted(StreamBuffer& ring, const SampleBlock& block,
                               platform::Lock* ringLock) {
  const auto touchRing = [ringLock](const auto& step) {
    if (ringLock == nullptr) {
      step();
      return;
    }
    platform::ScopedLock hold(*ringLock);
    step();
  };
  if (block.count > ring.PieceFrames()) {
    touchRing([&] { ring.MakeRoomFor(block.count); });
  }
  ring.ConvertPieces(block, [&](const std::uint8_t* bytes, std::uint32_t count) {
    touchRing([&] { AppendCounted(ring, bytes, count); });
  });
}

// Only an append adds to a ring's figures, so the totals take what this one
// added and stay whole when the ring is freed.
void StreamMixer::AppendCounted(StreamBuffer& ring, const std::uint8_t* bytes,
                                std::uint32_t count) {
  const std::uint64_t received = ring.FramesReceived();
  const std::uint64_t overruns = ring.Overruns();
  ring.Append(bytes, count);
  framesReceived_ += ring.FramesReceived() - received;
  overruns_ += ring.Overruns() - overruns;
}

// How far the timeline runs past the last mix: the least that a settled
// ring with audio holds. Each settled ring's audio starts where the last
// mix ended, so each of them gives all of that span, and a ring without
// audio is silence and holds nobody back. A ring that joined since, or
// whose stream has closed, sets no amount: it holds only part of the span,
// and taking that little from every ring would leave the others a lag that
// each join adds to until their rings overrun.
// When no settled ring has audio (they closed, the first one even before
// the first mix, or they stalled), the ring that holds the most of the
// others stands in: it came first, so its span is the nearest to the
// timeline's, and the rings placed against it land the least early. The
// least instead would put a late stream's first audio at the start of the
// block, however late it came.
std::uint32_t StreamMixer::TimelineAmount() const {
  std::uint32_t settled = 0;
  std::uint32_t most = 0;
  for (const auto& [key, ring] : streams_) {
    const std::uint32_t available = ring->Available();
    if (joined_.contains(ring.get())) {
      most = std::max(most, available);
    } else if (available != 0 && (settled == 0 || available < settled)) {
      settled = available;
    }
  }
  for (const auto& [key, ring] : closing_) {
    most = std::max(most, ring->Available());
  }
  return settled != 0 ? settled : most;
}

// A closed stream's unread audio is still mixed: its ring leaves the map, so
// the host may reuse the id at once, and is read until it is empty.
void StreamMixer::RemoveStream(HostStream& stream) {
  platform::ScopedLock hold(lock_);
  EnterMadeRings(true);
  const std::uint32_t id = stream.GetStreamId();
  auto entry = streams_.lower_bound(StreamKey{id, 0, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::min()});
  while (entry != streams_.end() && entry->first.id == id) {
    auto node = streams_.extract(entry++);
    joined_.erase(node.mapped().get());
    if (node.mapped()->Available() != 0) {
      closing_.insert(std::move(node));
    }
  }
}

const std::int16_t* StreamMixer::Mix(std::uint32_t& byteCount) {
  platform::ScopedLock hold(lock_);
  EnterMadeRings(true);
  byteCount = mixedAhead_ + MixPiece(TimelineAmount(), mixBufferSize_ - mixedAhead_);
  mixedAhead_ = 0;
  return byteCount == 0 ? nullptr : mixBuffer_.get();
}

std::uint32_t StreamMixer::MixAhead() {
  platform::ScopedLock hold(lock_);
  EnterMadeRings(false);
  // A stream that came since the last mix, its ring made or on order, waits
  // for the pump: a piece mixed on another stream's call, before this one
  // brought the block that keeps it in step, would place it late.
  // The rings keep the timeline's last tenth of a second: a pump that found
  // a sound stream's ring empty would take it for a stalled one and mix the
  // others past it.
  const std::uint32_t kept = mixFormat_.nSamplesPerSec / 10 * mixFormat_.nBlockAlign;
  const std::uint32_t timeline = TimelineAmount();
  if (onOrder_.empty() && joined_.empty() && timeline > kept) {
    mixedAhead_ += MixPiece(timeline, std::min(mixBufferSize_ - mixedAhead_, timeline - kept));
  }
  return mixedAhead_;
}

std::uint32_t StreamMixer::MixPiece(std::uint32_t timeline, std::uint32_t room) {
  if (timeline == 0 || room == 0) {
    return 0;
  }
  const std::uint32_t amount = std::min(timeline, room);
  const std::uint32_t samples = amount / 2;
  std::fill_n(sums_.get(), samples, 0);
  for (auto& [key, ring] : streams_) {
    if (!joined_.contains(ring.get())) {
      ring->MixInto(sums_.get(), amount);
      continue;
    }
    // A joined ring's audio ends where the timeline does, so it starts as
    // much later than the piece as the timeline holds more than the ring.
    // The piece may stop where the timeline runs on: the ring keeps what
    // falls past the piece, as the settled rings do, and is settled from
    // here on; one that starts past the piece gives nothing yet and stays
    // joined.
    const std::uint32_t available = ring->Available();
    const std::uint32_t late = timeline > available ? timeline - available : 0;
    if (late >= amount) {
      continue;
    }
    ring->MixInto(sums_.get() + late / 2, amount - late);
    joined_.erase(ring.get());
  }
  // A closed stream's last audio came early in the piece.
  for (auto& [key, ring] : closing_) {
    ring->MixInto(sums_.get(), amount);
  }
  // The sum is taken in 32 bits and clamped once, so two loud streams clip
  // instead of wrapping into noise, and the order of the streams cannot
  // change the result.
  std::int16_t* const piece = mixBuffer_.get() + mixedAhead_ / 2;
  for (std::uint32_t i = 0; i < samples; ++i) {
    piece[i] = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(sums_[i], std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max()));
  }
  std::erase_if(closing_, [](const auto& entry) { return entry.second->Available() == 0; });
  return samples * 2;
}

}  // namespace zel5
