#include "platform/clock.h"

#include <windows.h>

namespace zel5::platform {

std::uint32_t TickCount() {
  return GetTickCount();
}

std::uint64_t MonotonicNanoseconds() {
  // Fixed at boot; asked once.
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER ticksPerSecond{};
    QueryPerformanceFrequency(&ticksPerSecond);
    return static_cast<std::uint64_t>(ticksPerSecond.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return CountToNanoseconds(static_cast<std::uint64_t>(now.QuadPart), frequency);
}

std::optional<std::uint64_t> ThreadCpuNanoseconds() {
  return std::nullopt;
}

Zel5SystemTime SystemTimeUtc() {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  Zel5SystemTime time{};
  time.wYear = utc.wYear;
  time.wMonth = utc.wMonth;
  time.wDayOfWeek = utc.wDayOfWeek;
  time.wDay = utc.wDay;
  time.wHour = utc.wHour;
  time.wMinute = utc.wMinute;
  time.wSecond = utc.wSecond;
  time.wMilliseconds = utc.wMilliseconds;
  return time;
}

}  // namespace zel5::platform
