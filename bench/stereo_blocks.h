// The input of every converter benchmark, ours and the libraries' alike:
// 100 consecutive 10 ms blocks of a stereo test signal, handed out one
// after another and from the first again after the last, as a stream hands
// them over, so that filter state carries from block to block.
#pragma once

#include <cstdint>
#include <vector>

#include "zel5/sample_block.h"

namespace zel5::bench {

class StereoBlocks {
 public:
  // Blocks of rate / 100 frames (integer division): 997 Hz on the left,
  // 1499 Hz on the right, the same every run.
  explicit StereoBlocks(std::uint32_t rate);

  std::uint32_t frames() const { return frames_; }

  // The next block as two channels of doubles, the layout our converter
  // takes.
  SampleBlock NextSplit();

  // The next block as interleaved floats (left, right, left, ...), the
  // layout the libraries take. They are made once up front: turning our
  // doubles into a library's input format is not what is timed.
  const float* NextInterleaved();

 private:
  std::uint32_t NextOffset();

  std::uint32_t frames_;
  std::uint32_t next_ = 0;
  std::vector<double> left_;
  std::vector<double> right_;
  std::vector<float> interleaved_;
};

}  // namespace zel5::bench
