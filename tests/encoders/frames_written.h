// Our encoder libraries write on a thread of their own: WriteBlock returns
// once the block is queued, and counter A counts it once it is in the file.
// A test that reads the file mid-recording first waits for the count.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "encoders/host_calls.h"

namespace zel5::test {

// Polls counter A until it reaches frames; false after 10 s.
inline bool WaitForFramesWritten(void* encoder, std::uint32_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::uint32_t written = 0;
    if (QueryCounterA(encoder, &written) == 0 && written >= frames) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace zel5::test
