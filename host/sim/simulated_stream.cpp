#include "sim/simulated_stream.h"

namespace zel5::host {

SimulatedStream::SimulatedStream(std::uint32_t id, const StreamFormat& format,
                                 std::uint32_t blockFrames)
    : id_(id),
      format_(format),
      left_(blockFrames),
      right_(format.channels > 1 ? blockFrames : 0),
      block_{0, left_.data(), right_.empty() ? nullptr : right_.data()} {}

void SimulatedStream::SetBlock(std::uint32_t frames, bool withLeft, bool withRight) {
  block_ = {frames, withLeft ? left_.data() : nullptr,
            withRight && !right_.empty() ? right_.data() : nullptr};
}

std::int32_t SimulatedStream::GetMark(std::uint32_t pluginId) {
  const auto found = marks_.find(pluginId);
  return found == marks_.end() ? 0 : found->second;
}

}  // namespace zel5::host
