#include "mixer/stream_mixer.h"

#include <algorithm>
#include <limits>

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
  platform::ScopedLock hold(lock_);
  const StreamKey key{stream.GetStreamId(), stream.GetSampleRate(), stream.GetChannels(),
                      stream.GetBitsPerSample()};
  const SampleBlock* block = stream.GetSamples();
  EnterMadeRings(false);
  auto found = streams_.find(key);
  if (found == streams_.end()) {
    auto waiting = std::find_if(onOrder_.begin(), onOrder_.end(),
                                [&key](const RingOnOrder& entry) { return entry.key == key; });
    if (waiting == onOrder_.end()) {
      onOrder_.push_back(RingOnOrder{
          key,
          maker_.Order(RingInput{key.rate, key.channels, key.bits}, mixFormat_, conversion_),
          {}});
      // Made at once when asked, or with no thread to make it.
      EnterMadeRings(false);
      found = streams_.find(key);
      waiting = onOrder_.end() - 1;
    }
    if (found == streams_.end()) {
      // The host's arrays are its own only for this call.
      if (block != nullptr && block->left != nullptr) {
        const bool hasRight = block->right != nullptr;
        waiting->blocks.push_back(
            KeptBlock{{block->left, block->left + block->count},
                      hasRight ? std::vector<double>(block->right, block->right + block->count)
                               : std::vector<double>{},
                      hasRight});
      }
      return TimelineAmount();
    }
  }
  WriteCounted(*found->second, block);
  // Under the same hold as the write, so the host's thread takes the lock
  // once per buffer.
  return TimelineAmount();
}

void StreamMixer::EnterMadeRings(bool wait) {
  while (!onOrder_.empty() && (wait || onOrder_.front().order->Ready())) {
    std::unique_ptr<StreamBuffer> ring = onOrder_.front().order->Take();
    RingOnOrder entry = std::move(onOrder_.front());
    onOrder_.pop_front();
    if (ring != nullptr) {
      Enter(entry.key, std::move(ring), entry.blocks);
    }
  }
}

void StreamMixer::Enter(const StreamKey& key, std::unique_ptr<StreamBuffer> ring,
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
    WriteCounted(*made, &block);
  }
}

void StreamMixer::WriteCounted(StreamBuffer& ring, const SampleBlock* block) {
  // Only a write adds to a ring's figures, so the totals take what this one
  // added and stay whole when the ring is freed.
  const std::uint64_t received = ring.FramesReceived();
  const std::uint64_t overruns = ring.Overruns();
  ring.Write(block);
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
  byteCount = 0;
  EnterMadeRings(true);
  const std::uint32_t timeline = TimelineAmount();
  if (timeline == 0) {
    return nullptr;
  }
  const std::uint32_t amount = std::min(timeline, mixBufferSize_);
  const std::uint32_t samples = amount / 2;
  std::fill_n(sums_.get(), samples, 0);
  for (auto& [key, ring] : streams_) {
    if (!joined_.contains(ring.get())) {
      ring->MixInto(sums_.get(), amount);
      continue;
    }
    // A joined ring's audio ends where the timeline does, so it starts as
    // much later than the block as the timeline holds more than the ring.
    // The block stops at a second where the timeline may run on: the ring
    // keeps what falls past the block, as the settled rings do, and is
    // settled from here on; one that starts past the block gives nothing
    // yet and stays joined.
    const std::uint32_t available = ring->Available();
    const std::uint32_t late = timeline > available ? timeline - available : 0;
    if (late >= amount) {
      continue;
    }
    ring->MixInto(sums_.get() + late / 2, amount - late);
    joined_.erase(ring.get());
  }
  // A closed stream's last audio came early in the block.
  for (auto& [key, ring] : closing_) {
    ring->MixInto(sums_.get(), amount);
  }
  // The sum is taken in 32 bits and clamped once, so two loud streams clip
  // instead of wrapping into noise, and the order of the streams cannot
  // change the result.
  for (std::uint32_t i = 0; i < samples; ++i) {
    mixBuffer_[i] = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(sums_[i], std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max()));
  }
  std::erase_if(closing_, [](const auto& entry) { return entry.second->Available() == 0; });
  byteCount = samples * 2;
  return mixBuffer_.get();
}

}  // namespace zel5
