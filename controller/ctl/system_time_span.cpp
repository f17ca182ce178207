#include "ctl/system_time_span.h"

namespace zel5::ctl {
namespace {

// Days from 1970-01-01 to the first of a month, on the proleptic Gregorian
// calendar; month 0 is the December before, as a zeroed time has it.
std::int64_t DaysToMonth(std::int64_t year, std::int64_t month) {
  const std::int64_t months = year * 12 + month - 1;
  std::int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
  const std::int64_t m = months - y * 12 + 1;
  // Years counted from March, so that the leap day comes last.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t MillisecondsOf(const Zel5SystemTime& time) {
  const std::int64_t days = DaysToMonth(time.wYear, time.wMonth) + time.wDay - 1;
  const std::int64_t seconds = ((days * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond;
  return seconds * 1000 + time.wMilliseconds;
}

}  // namespace

std::int64_t MillisecondsBetween(const Zel5SystemTime& from, const Zel5SystemTime& to) {
  return MillisecondsOf(to) - MillisecondsOf(from);
}

}  // namespace zel5::ctl
