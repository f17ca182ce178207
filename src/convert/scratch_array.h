// Scratch arrays that a converter keeps from block to block.
#pragma once

#include <cstdint>
#include <vector>

namespace zel5 {

// Grows a scratch array to at least count samples; a block no larger than
// the largest before costs no allocation. Throws std::bad_alloc.
inline double* ScratchOf(std::vector<double>& scratch, std::uint64_t count) {
  if (scratch.size() < count) {
    scratch.resize(count);
  }
  return scratch.data();
}

}  // namespace zel5
