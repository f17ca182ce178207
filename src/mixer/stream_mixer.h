// All host streams' audio, each in a ring of its own in one common format,
// summed into blocks of 16-bit PCM for the encoder.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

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

class StreamMixer final {
 public:
  // The stream fixes the mix format for the mixer's life; it is not entered
  // as a stream. Throws std::bad_alloc, also for a rate too high to mix in.
  explicit StreamMixer(HostStream& formatSource);
  ~StreamMixer();
  StreamMixer(const StreamMixer&) = delete;
  StreamMixer& operator=(const StreamMixer&) = delete;

  // Unlocked: written only by the constructor.
  WAVEFORMATEX GetMixFormat() const { return mixFormat_; }
  // Open streams: those given to AddStreamData and not removed since.
  std::uint32_t StreamCount() const;
  // Rings that Mix still reads: open streams' and removed streams' with
  // unread audio.
  std::uint32_t RingCount() const;
  // Of every ring this mixer has made, open or since closed and freed: the
  // mix frames their conversions gave them, and how many times one dropped
  // its oldest audio because it was full. A mix that keeps up never
  // overruns.
  std::uint64_t FramesReceived() const;
  std::uint64_t Overruns() const;
  // Converts the stream's current block into its ring, made on its first
  // data, and gives what the next Mix would then take before its limit of a
  // second, in bytes of the mix format, or 0 when no ring has audio. A failed allocation
  // (std::bad_alloc) leaves the mixer unchanged.
  std::uint32_t AddStreamData(HostStream& stream);
  // Closes every entry of the stream's id, whatever its format; an unknown id
  // changes nothing.
  void RemoveStream(HostStream& stream);
  // The next mixed block and its byte count, or null and 0 when no ring has
  // audio. Every ring of an open stream mixed before gives the amount (the
  // least that such a ring with audio holds, at most a second); a ring that
  // joined since gives its audio at the end of the block, a closed stream's
  // ring at the start. The block is valid until the next Mix; one caller at a time.
  const std::int16_t* Mix(std::uint32_t& byteCount);

 private:
  // Unlocked: what AddStreamData gives.
  std::uint32_t NextMixAmount() const;

  mutable platform::Lock lock_;
  const WAVEFORMATEX mixFormat_;
  std::map<StreamKey, std::unique_ptr<StreamBuffer>> streams_;
  std::multimap<StreamKey, std::unique_ptr<StreamBuffer>> closing_;
  // Rings of open streams made since the last Mix.
  std::set<const StreamBuffer*> joined_;
  const std::uint32_t mixBufferSize_;
  std::unique_ptr<std::int16_t[]> mixBuffer_;
  std::unique_ptr<std::int32_t[]> sums_;
  std::uint64_t framesReceived_ = 0;
  std::uint64_t overruns_ = 0;
};

}  // namespace zel5
