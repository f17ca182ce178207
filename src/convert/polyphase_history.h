// The input a polyphase filter reads, one array per channel: the stream's
// last `kept` frames, then the current block, then zeros under the reads
// that run past the block's end. An array grows only for a block longer
// than any before, so blocks of a size seen before allocate nothing. Not
// locked: its resampler's caller serialises every call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zel5/sample_block.h"

namespace zel5 {

template <typename Sample>
class PolyphaseHistory {
 public:
  // Forgets the arrays and their room, for a new filter of channels (1 or
  // 2) that keeps `kept` frames and reads `tail` frames past a block.
  void Start(std::uint32_t channels, std::uint32_t kept, std::uint32_t tail) {
    channels_ = channels;
    kept_ = kept;
    tail_ = tail;
    for (std::vector<Sample>& channel : arrays_) {
      channel.clear();
    }
    Reserve(0);
    Silence();
  }

  // The stream's kept frames become silence.
  void Silence() {
    for (std::vector<Sample>& channel : arrays_) {
      std::fill(channel.begin(), channel.end(), Sample{0});
    }
  }

  // Puts the block after the kept frames, in the filter's precision, with
  // zeros after it. Throws std::bad_alloc for a block longer than any
  // before when memory runs out.
  void Take(SampleBlock block) {
    Reserve(block.count);
    const double* inputs[2] = {block.left, block.right};
    for (std::uint32_t c = 0; c < channels_; ++c) {
      Sample* array = arrays_[c].data();
      std::transform(inputs[c], inputs[c] + block.count, array + kept_,
                     [](double sample) { return static_cast<Sample>(sample); });
      std::fill(array + kept_ + block.count, array + arrays_[c].size(), Sample{0});
    }
  }

  // Keeps the last `kept` frames of the block taken for the next one.
  void Advance(std::uint32_t frames) {
    for (std::uint32_t c = 0; c < channels_; ++c) {
      Sample* array = arrays_[c].data();
      std::memmove(array, array + frames, std::size_t{kept_} * sizeof(Sample));
    }
  }

  const Sample* Channel(std::uint32_t c) const { return arrays_[c].data(); }

 private:
  void Reserve(std::uint32_t frames) {
    const std::size_t size = std::size_t{kept_} + frames + tail_;
    for (std::uint32_t c = 0; c < channels_; ++c) {
      if (arrays_[c].size() < size) {
        arrays_[c].resize(size);
      }
    }
  }

  std::uint32_t channels_ = 0;
  std::uint32_t kept_ = 0;
  std::uint32_t tail_ = 0;
  std::vector<Sample> arrays_[2];
};

}  // namespace zel5
