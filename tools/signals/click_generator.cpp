#include "signals/click_generator.h"

#include <cmath>

namespace zel5::signals {
namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

ClickGenerator::ClickGenerator(std::uint32_t rate)
    : rate_(static_cast<double>(rate)), framesPerSecond_(rate) {}

double ClickGenerator::Next() {
  const double time = static_cast<double>(inSecond_) / rate_;
  if (++inSecond_ == framesPerSecond_) {
    inSecond_ = 0;
  }
  if (time >= kSeconds) {
    return 0.0;
  }
  const double window = 0.5 - 0.5 * std::cos(kTwoPi * time / kSeconds);
  return window * std::cos(kTwoPi * kFrequency * (time - kSeconds / 2.0));
}

}  // namespace zel5::signals
