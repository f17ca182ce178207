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

std::uint32_t StreamMixer::AddStreamData(HostStream& stream) {
  platform::ScopedLock hold(lock_);
  const StreamKey key{stream.GetStreamId(), stream.GetSampleRate(), stream.GetChannels(),
                      stream.GetBitsPerSample()};
  auto found = streams_.find(key);
  if (found == streams_.end()) {
    // The buffer is made before the entry, so no entry is ever without one.
    auto buffer = std::make_unique<StreamBuffer>(stream, mixFormat_);
    found = streams_.emplace(key, std::move(buffer)).first;
  }
  found->second->Write(stream);
  // Under the same hold as the write, so the host's thread takes the lock
  // once per buffer.
  return NextMixAmount();
}

std::uint32_t StreamMixer::NextMixAmount() const {
  // The smallest amount a ring with audio holds: every such ring gives all
  // of it, and a ring without audio is silence and holds nobody back.
  std::uint32_t amount = 0;
  const auto take = [&amount](const auto& entries) {
    for (const auto& [id, ring] : entries) {
      const std::uint32_t available = ring->Available();
      if (available != 0 && (amount == 0 || available < amount)) {
        amount = available;
      }
    }
  };
  take(streams_);
  take(closing_);
  return amount;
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
  for (auto& [id, ring] : streams_) {
    ring->MixInto(sums_.get(), amount);
  }
  for (auto& [id, ring] : closing_) {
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
