// Where a rational resampler's next output lies, stepped in integers so it
// never drifts: a whole number of input frames ahead of the current
// block's first frame, and a fraction of a frame in units of 1/up. Plain
// arithmetic on its own members; allocates nothing; any thread.
#pragma once

#include <cstdint>

namespace zel5 {

struct PolyphaseClock {
  std::uint64_t up = 0;
  std::uint64_t down = 1;
  std::uint64_t index = 0;
  std::uint64_t fraction = 0;
  std::uint64_t wholeStep = 0;
  std::uint64_t fractionStep = 0;

  // Outputs every down/up input frames, the first at frame 0.
  void Start(std::uint64_t upTerm, std::uint64_t downTerm) {
    up = upTerm;
    down = downTerm;
    wholeStep = down / up;
    fractionStep = down % up;
    Reset();
  }
  void Reset() {
    index = 0;
    fraction = 0;
  }

  // The outputs before the end of a block of this many frames.
  std::uint64_t OutputCount(std::uint32_t frames) const {
    const std::uint64_t end = std::uint64_t{frames} * up;
    const std::uint64_t next = index * up + fraction;
    return end > next ? (end - next + down - 1) / down : 0;
  }

  // To the next output.
  void Step() {
    index += wholeStep;
    fraction += fractionStep;
    if (fraction >= up) {
      fraction -= up;
      ++index;
    }
  }

  // Past the outputs left in a block of this many frames, in one step, and
  // on to the next block.
  void EndBlock(std::uint32_t frames) {
    const std::uint64_t skipped = OutputCount(frames);
    if (skipped != 0) {
      const std::uint64_t position = index * up + fraction + skipped * down;
      index = position / up;
      fraction = position % up;
    }
    index -= frames;
  }
};

}  // namespace zel5
