#include "mixer/stream_mixer.h"

#include <algorithm>
#include <limits>

#include "mixer/mix_format.h"
#include "mixer/stream_buffer.h"

namespace zel5 {

StreamMixer::StreamMixer(HostStream& formatSource)
    : mixFormat_(MixFormatFor(formatSource)),
      mixBufferSize_(mixFormat_.nAvgBytesPerSec),
      mixBuffer_(std::make_unique<std::int16_t[]>(mixBufferSize_ / 2)),
      sums_(std::make_unique_for_overwrite<std::int32_t[]>(mixBufferSize_ / 2)) {}

StreamMixer::~StreamMixer() = default;

std::uint32_t StreamMixer::StreamCount() const {
  platform::ScopedLock hold(lock_);
  return static_cast<std::uint32_t>(streams_.size());
}

std::uint32_t StreamMixer::RingCount() const {
  platform::ScopedLock hold(lock_);
  return static_cast<std::uint32_t>(streams_.size() + closing_.size());
}

std::uint64_t StreamMixer::FramesReceived() const {
  platform::ScopedLock hold(lock_);
  return framesReceived_;
}

std::uint64_t StreamMixer::Overruns() const {
  platform::ScopedLock hold(lock_);
  return overruns_;
}

std::uint32_t StreamMixer::AddStreamData(HostStream& stream) {
  platform::ScopedLock hold(lock_);
  const StreamKey key{stream.GetStreamId(), stream.GetSampleRate(), stream.GetChannels(),
                      stream.GetBitsPerSample()};
  auto found = streams_.find(key);
  if (found == streams_.end()) {
    // The buffer is made before the entry, so no entry is ever without one.
    auto buffer = std::make_unique<StreamBuffer>(stream, mixFormat_);
    joined_.insert(buffer.get());
    found = streams_.emplace(key, std::move(buffer)).first;
  }
  // Only a write adds to a ring's figures, so the totals take what this one
  // added and stay whole when the ring is freed.
  StreamBuffer& ring = *found->second;
  const std::uint64_t received = ring.FramesReceived();
  const std::uint64_t overruns = ring.Overruns();
  ring.Write(stream);
  framesReceived_ += ring.FramesReceived() - received;
  overruns_ += ring.Overruns() - overruns;
  // Under the same hold as the write, so the host's thread takes the lock
  // once per buffer.
  return NextMixAmount();
}

// The smallest amount that a ring with audio holds, of the rings of open
// streams that were already mixed: each of them gives all of it, and a ring
// without audio is silence and holds nobody back. A ring that joined since
// the last mix, or whose stream has closed, sets no amount: it holds only
// part of the time since the last mix, and taking that little from every
// ring would leave the others a lag that each join adds to until their
// rings overrun. Only when no such ring has audio do the others set it.
std::uint32_t StreamMixer::NextMixAmount() const {
  std::uint32_t settled = 0;
  std::uint32_t any = 0;
  const auto take = [](std::uint32_t& amount, std::uint32_t available) {
    if (available != 0 && (amount == 0 || available < amount)) {
      amount = available;
    }
  };
  for (const auto& [key, ring] : streams_) {
    if (!joined_.contains(ring.get())) {
      take(settled, ring->Available());
    }
    take(any, ring->Available());
  }
  for (const auto& [key, ring] : closing_) {
    take(any, ring->Available());
  }
  return settled != 0 ? settled : any;
}

// A closed stream's unread audio is still mixed: its ring leaves the map, so
// the host may reuse the id at once, and is read until it is empty.
void StreamMixer::RemoveStream(HostStream& stream) {
  platform::ScopedLock hold(lock_);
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
  std::uint32_t amount = NextMixAmount();
  if (amount == 0) {
    return nullptr;
  }
  amount = std::min(amount, mixBufferSize_);
  const std::uint32_t samples = amount / 2;
  std::fill_n(sums_.get(), samples, 0);
  for (auto& [key, ring] : streams_) {
    // A ring that joined with less than the amount came late in the block:
    // its audio ends where the others' does.
    const std::uint32_t available = ring->Available();
    const std::uint32_t late =
        joined_.contains(ring.get()) && available < amount ? amount - available : 0;
    ring->MixInto(sums_.get() + late / 2, amount - late);
  }
  // A closed stream's last audio came early in the block.
  for (auto& [key, ring] : closing_) {
    ring->MixInto(sums_.get(), amount);
  }
  joined_.clear();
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
