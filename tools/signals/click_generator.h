// A click at the start of every second of the stream's own time, at frames
// 0, rate, 2 × rate, ...: a burst of kFrequency Hz under a Hann window,
// kSeconds long, and silence between. Its centre is its loudest sample's
// place (1.0 where a frame falls on it) and nearly all its energy lies
// between 500 and 1500 Hz, far below the Nyquist frequency of an 8 kHz stream, so every
// rate change of the converter keeps its shape and its energy centroid
// stays where the burst's centre went: a timing test locates it to a small
// part of a frame after any conversion.
//
// Takes the rate (at least 4000 Hz, so the burst is below its Nyquist
// frequency); gives one sample per Next, in [-1, 1]. Allocates nothing. One
// thread at a time, like every generator.
#pragma once

#include <cstdint>

#include "signals/signal_generator.h"

namespace zel5::signals {

class ClickGenerator final : public SignalGenerator {
 public:
  // Four whole cycles of the tone: the Hann window then leaves the burst
  // without a DC part, so no filter turns it into a slow thump.
  static constexpr double kFrequency = 1000.0;
  static constexpr double kSeconds = 0.004;
  static constexpr std::uint32_t kLowestRate = 4000;

  explicit ClickGenerator(std::uint32_t rate);
  double Next() override;

 private:
  double rate_;
  std::uint32_t framesPerSecond_;
  // Counted within each second rather than from the start, so the last
  // second of a day-long stream is the first one's, to the bit.
  std::uint32_t inSecond_ = 0;
};

}  // namespace zel5::signals
