#include "sim/generator_source.h"

#include <algorithm>
#include <cmath>

namespace zel5::host {

GeneratorSource::GeneratorSource(const StreamOptions& options)
    : format_{options.rate, options.channels, options.bits.value_or(kDefaultBits)},
      frames_(static_cast<std::uint64_t>(
          std::llround(options.seconds.value_or(kDefaultGeneratorSeconds) * options.rate))),
      gain_(options.gain) {
  const std::uint32_t handed = std::min<std::uint32_t>(options.channels, 2);
  for (std::uint32_t c = 0; c < handed; ++c) {
    generators_.push_back(signals::MakeGenerator(*options.signal, options.rate, frames_, c));
  }
}

std::size_t GeneratorSource::Read(std::span<double> left, std::span<double> right) {
  // Channel by channel, as zel5-signal fills its chunks: each generator's
  // own sequence is what matters, not the order between channels.
  for (double& sample : left) {
    sample = gain_ * generators_[0]->Next();
  }
  for (double& sample : right) {
    sample = gain_ * generators_[1]->Next();
  }
  return left.size();
}

}  // namespace zel5::host
