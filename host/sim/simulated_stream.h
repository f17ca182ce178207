// One stream of the host as the plug-in sees it: an id, a format, marks
// per plug-in id and the current block of channels 0 and 1.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "sim/stream_source.h"
#include "zel5/host_interfaces.h"

namespace zel5::host {

class SimulatedStream final : public HostStream {
 public:
  // blockFrames: the most frames a block holds.
  SimulatedStream(std::uint32_t id, const StreamFormat& format, std::uint32_t blockFrames);

  // Where the next block's channels go; right is empty for one channel.
  std::span<double> left() { return left_; }
  std::span<double> right() { return right_; }
  // The block GetSamples hands: the first frames of left and right, each
  // array left out (null) when asked, as a faulty host may.
  void SetBlock(std::uint32_t frames, bool withLeft = true, bool withRight = true);

  std::uint32_t GetStreamId() override { return id_; }
  std::int32_t GetMark(std::uint32_t pluginId) override;
  void SetMark(std::uint32_t pluginId, std::int32_t value) override { marks_[pluginId] = value; }
  std::uint32_t GetSampleRate() override { return format_.rate; }
  std::int32_t GetChannels() override { return static_cast<std::int32_t>(format_.channels); }
  std::int32_t GetBitsPerSample() override { return format_.bits; }
  SampleBlock* GetSamples() override { return &block_; }

 private:
  std::uint32_t id_;
  StreamFormat format_;
  // Touched only by the thread that plays the stream, and by the plug-in
  // inside that thread's calls.
  std::map<std::uint32_t, std::int32_t> marks_;
  std::vector<double> left_;
  std::vector<double> right_;
  SampleBlock block_;
};

}  // namespace zel5::host
