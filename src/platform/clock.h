// Time as the system keeps it.
#pragma once

#include <cstdint>
#include <optional>

#include "zel5/control_protocol.h"

namespace zel5::platform {

// Milliseconds since the system started, in 32 bits: wraps after 49.7 days.
std::uint32_t TickCount();

// Nanoseconds from an arbitrary start, on a clock that never goes back and
// never jumps with the wall clock: for measuring how long something took.
// Any thread; allocates nothing.
std::uint64_t MonotonicNanoseconds();

// Nanoseconds of CPU time the calling thread has used, in user and kernel
// mode, from an arbitrary start: time it sleeps, waits for a lock or for a
// core does not count, so the difference of two readings on one thread is
// its own work in between. None where the system keeps no such clock to
// the nanosecond: Windows counts a thread's cycles (no fixed rate) or its
// time in scheduler ticks of 15.6 ms, both useless for one buffer call.
// Any thread; allocates nothing.
std::optional<std::uint64_t> ThreadCpuNanoseconds();

// count ticks of a counter running at frequency ticks per second (more than
// 0, less than 18 GHz), in nanoseconds rounded down. Whole seconds and the
// rest are scaled apart, so no step overflows while the result fits in 64
// bits (584 years). Windows' performance counter needs it; it lives here so
// that every system's tests check it.
constexpr std::uint64_t CountToNanoseconds(std::uint64_t count, std::uint64_t frequency) {
  constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;
  return count / frequency * kNanosecondsPerSecond +
         count % frequency * kNanosecondsPerSecond / frequency;
}

// The current time in UTC.
Zel5SystemTime SystemTimeUtc();

}  // namespace zel5::platform
