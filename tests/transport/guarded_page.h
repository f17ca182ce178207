// For the peer's memory mode: a readable and writable page followed by one
// that may not be touched at all, kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel5::transport::testing {

struct GuardedPage {
  // Null when the system refused.
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

GuardedPage MakeGuardedPage();

}  // namespace zel5::transport::testing
