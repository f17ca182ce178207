#include "platform/clock.h"

#include <windows.h>

namespace zel5::platform {

std::uint32_t TickCount() {
  return GetTickCount();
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
