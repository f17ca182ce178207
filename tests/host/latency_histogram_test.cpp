// The percentile piece of the latency report: which duration each
// percentile names, how close its bucket keeps it, and merging.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "latency/latency_histogram.h"

namespace zel5::latency {
namespace {

struct Repeated {
  std::uint64_t nanoseconds;
  std::uint64_t times;
};

struct Expected {
  const char* name;
  std::vector<Repeated> durations;
  std::uint64_t p50;
  std::uint64_t p99;
  std::uint64_t p999;
  std::uint64_t longest;
};

LatencyHistogram Of(const std::vector<Repeated>& durations) {
  LatencyHistogram histogram;
  for (const Repeated& run : durations) {
    for (std::uint64_t i = 0; i < run.times; ++i) {
      histogram.Add(run.nanoseconds);
    }
  }
  return histogram;
}

std::vector<Repeated> OneEach(std::uint64_t from, std::uint64_t to) {
  std::vector<Repeated> durations;
  for (std::uint64_t n = from; n <= to; ++n) {
    durations.push_back({n, 1});
  }
  return durations;
}

class HistogramPercentiles : public ::testing::TestWithParam<Expected> {};

TEST_P(HistogramPercentiles, NameTheNearestRankAsItsBucketsTopCappedAtTheLongest) {
  const Expected& expected = GetParam();
  const LatencyHistogram histogram = Of(expected.durations);
  std::uint64_t count = 0;
  for (const Repeated& run : expected.durations) {
    count += run.times;
  }
  EXPECT_EQ(histogram.Count(), count);
  EXPECT_EQ(histogram.PerMille(500), expected.p50);
  EXPECT_EQ(histogram.PerMille(990), expected.p99);
  EXPECT_EQ(histogram.PerMille(999), expected.p999);
  EXPECT_EQ(histogram.PerMille(1000), expected.longest);
  EXPECT_EQ(histogram.Longest(), expected.longest);
}

INSTANTIATE_TEST_SUITE_P(
    KnownDurations, HistogramPercentiles,
    ::testing::Values(Expected{"empty", {}, 0, 0, 0, 0},
                      Expected{"one_short", {{7, 1}}, 7, 7, 7, 7},
                      // Alone in its bucket, a duration reads as itself, not the top.
                      Expected{
                          "one_long", {{1'000'003, 1}}, 1'000'003, 1'000'003, 1'000'003, 1'000'003},
                      // Exact below 64 ns: the 500th of 1..1000 would be 500 itself, but
                      // 500 shares its bucket (496 to 503) with its neighbours.
                      Expected{"one_to_a_thousand", OneEach(1, 1000), 503, 991, 999, 1000},
                      Expected{"exact_below_64", OneEach(0, 63), 31, 63, 63, 63},
                      // p99.9 of 6000 calls is the 5994th: six long calls lie beyond it,
                      // seven reach it.
                      Expected{"six_long_calls_in_6000",
                               {{10'000, 5994}, {5'000'000, 6}},
                               10'111,
                               10'111,
                               10'111,
                               5'000'000},
                      Expected{"seven_long_calls_in_6000",
                               {{10'000, 5993}, {5'000'000, 7}},
                               10'111,
                               10'111,
                               5'000'000,
                               5'000'000},
                      // Past 2^40 ns all share the last bucket, which reads as the longest.
                      Expected{"beyond_the_last_bucket",
                               {{std::uint64_t{1} << 41, 2}, {std::uint64_t{3} << 41, 1}},
                               std::uint64_t{3} << 41,
                               std::uint64_t{3} << 41,
                               std::uint64_t{3} << 41,
                               std::uint64_t{3} << 41}),
    [](const ::testing::TestParamInfo<Expected>& info) { return info.param.name; });

// The durations around every power of two up to the last bucket, and a
// spread between.
std::vector<std::uint64_t> Probes() {
  std::vector<std::uint64_t> probes = {0, 1, 2, 63, 64, 65, 100, 127, 128, 129, 1000, 999'999};
  for (int bit = 7; bit < LatencyHistogram::kTopExponent; ++bit) {
    const std::uint64_t power = std::uint64_t{1} << bit;
    probes.insert(probes.end(), {power - 1, power, power + 1, power + power / 3});
  }
  std::uint64_t x = 88172645463325252u;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    probes.push_back(x >> (24 + i % 40));
  }
  return probes;
}

TEST(HistogramBuckets, AReadingIsAtMostOneSixtyFourthAboveTheDurationAndTheTopOfItsBucket) {
  const std::uint64_t far = std::uint64_t{1} << 45;
  for (const std::uint64_t duration : Probes()) {
    if (duration >= std::uint64_t{1} << LatencyHistogram::kTopExponent) {
      continue;
    }
    // With a far longer duration beside it, the median is its bucket's top.
    LatencyHistogram histogram;
    histogram.Add(duration);
    histogram.Add(far);
    const std::uint64_t reading = histogram.PerMille(500);
    EXPECT_GE(reading, duration);
    EXPECT_LE(reading, duration + duration / 64) << duration;
    if (duration < 64) {
      EXPECT_EQ(reading, duration);
    }
    // One more nanosecond is in the next bucket, one less in the same.
    LatencyHistogram next;
    next.Add(reading + 1);
    next.Add(far);
    EXPECT_GT(next.PerMille(500), reading) << duration;
    LatencyHistogram same;
    same.Add(reading);
    same.Add(far);
    EXPECT_EQ(same.PerMille(500), reading) << duration;
  }
}

TEST(HistogramMerge, GivesWhatOneHistogramOfAllTheDurationsGives) {
  const std::vector<std::uint64_t> probes = Probes();
  LatencyHistogram all, even, odd;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    all.Add(probes[i]);
    (i % 2 == 0 ? even : odd).Add(probes[i]);
  }
  even.Merge(odd);
  EXPECT_EQ(even.Count(), all.Count());
  EXPECT_EQ(even.Longest(), all.Longest());
  for (const std::uint32_t perMille : {1u, 100u, 500u, 900u, 990u, 999u, 1000u}) {
    EXPECT_EQ(even.PerMille(perMille), all.PerMille(perMille)) << perMille;
  }
}

}  // namespace
}  // namespace zel5::latency
