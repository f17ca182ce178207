#include "sim/file_length.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zel5::host {

std::uint64_t FramesToPlay(const StreamOptions& options, std::uint64_t fileFrames,
                           std::uint32_t rate) {
  if (!options.seconds) {
    return fileFrames;
  }
  const auto cut = static_cast<std::uint64_t>(std::llround(*options.seconds * rate));
  if (cut == 0) {
    throw std::runtime_error("--seconds of " + options.source + " is less than one frame at " +
                             std::to_string(rate) + " Hz");
  }
  return std::min(fileFrames, cut);
}

}  // namespace zel5::host
