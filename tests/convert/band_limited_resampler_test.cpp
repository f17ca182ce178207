#include "convert/band_limited_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "convert/tone_fit.h"
#include "support/heap_probe.h"

namespace zel5 {
namespace {

using test::DbOf;
using test::FitTone;
using test::Tone;

struct Ratio {
  std::uint64_t up;
  std::uint64_t down;
};

std::string RatioName(const ::testing::TestParamInfo<Ratio>& info) {
  return std::to_string(info.param.up) + "_over_" + std::to_string(info.param.down);
}

// Whole ratios and ratios near 1, from both sides: the rate pairs of the
// mix, the corrections after the factor search, and terms too large for
// one row per phase.
const Ratio kRatios[] = {
    {1, 1},       {160, 147},     {147, 160}, {440, 441}, {441, 440},
    {5440, 5439}, {47999, 44100}, {1, 6},     {6, 1},     {640, 147},
};

// A fixed pseudo-random signal, the same on every system.
std::vector<double> Signal(std::size_t n) {
  std::vector<double> x(n);
  std::uint32_t state = 12345;
  for (double& v : x) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
  return x;
}

struct StereoRun {
  std::vector<double> left;
  std::vector<double> right;
};

// Runs both channels through in blocks of the given sizes, cycled, and
// checks that every block gives what OutputCount foretold.
StereoRun Resample(const Ratio& ratio, const std::vector<double>& left,
                   const std::vector<double>& right, const std::vector<std::uint32_t>& blocks) {
  BandLimitedResampler resampler;
  EXPECT_TRUE(resampler.Prepare(ratio.up, ratio.down, 2));
  StereoRun run;
  std::size_t done = 0;
  for (std::size_t b = 0; done < left.size(); ++b) {
    const std::uint32_t n = std::min<std::uint32_t>(blocks[b % blocks.size()], left.size() - done);
    const std::uint64_t expected = resampler.OutputCount(n);
    std::vector<double> outLeft(expected + 1);
    std::vector<double> outRight(expected + 1);
    std::vector<double> inLeft(left.begin() + done, left.begin() + done + n);
    std::vector<double> inRight(right.begin() + done, right.begin() + done + n);
    const std::uint32_t count =
        resampler.Process({n, inLeft.data(), inRight.data()}, outLeft.data(), outRight.data());
    EXPECT_EQ(count, expected) << "block " << b;
    run.left.insert(run.left.end(), outLeft.begin(), outLeft.begin() + count);
    run.right.insert(run.right.end(), outRight.begin(), outRight.begin() + count);
    done += n;
  }
  return run;
}

std::uint64_t CeilOfRatio(std::uint64_t frames, const Ratio& ratio) {
  const std::uint64_t common = std::gcd(ratio.up, ratio.down);
  const std::uint64_t up = ratio.up / common;
  const std::uint64_t down = ratio.down / common;
  return (frames * up + down - 1) / down;
}

// The phase is exact: n frames give ceil(n * up / down) however they are
// split, and the same bits.
class ExactPhase : public ::testing::TestWithParam<Ratio> {};

TEST_P(ExactPhase, EverySplitGivesTheWholeRunsFramesAndBits) {
  const Ratio ratio = GetParam();
  const std::size_t n = 20011;
  const std::vector<double> left = Signal(n);
  std::vector<double> right = Signal(n + 7);
  right.erase(right.begin(), right.begin() + 7);

  const StereoRun whole = Resample(ratio, left, right, {static_cast<std::uint32_t>(n)});
  EXPECT_EQ(whole.left.size(), CeilOfRatio(n, ratio));
  const std::vector<std::vector<std::uint32_t>> splits = {
      {441}, {1}, {0, 3, 1, 997, 2, 64}, {4096, 17}};
  for (const auto& split : splits) {
    const StereoRun run = Resample(ratio, left, right, split);
    ASSERT_EQ(run.left.size(), whole.left.size()) << "split of " << split[0];
    EXPECT_EQ(0, std::memcmp(run.left.data(), whole.left.data(), whole.left.size() * 8));
    EXPECT_EQ(0, std::memcmp(run.right.data(), whole.right.data(), whole.right.size() * 8));
  }
}

TEST_P(ExactPhase, DoesNotDriftOverManyShortBlocks) {
  const Ratio ratio = GetParam();
  BandLimitedResampler resampler;
  ASSERT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1));
  std::uint64_t total = 0;
  std::uint64_t frames = 0;
  std::vector<double> in(5, 0.25);
  std::vector<double> out(64);
  for (int b = 0; b < 40000; ++b) {
    const std::uint32_t n = 1 + b % 5;
    const std::uint64_t expected = resampler.OutputCount(n);
    ASSERT_EQ(resampler.Process({n, in.data(), nullptr}, out.data(), nullptr), expected);
    total += expected;
    frames += n;
  }
  EXPECT_EQ(total, CeilOfRatio(frames, ratio));
}

// A caller short of room gets the first frames a block gives, and the next
// block comes out as if it had taken them all.
TEST_P(ExactPhase, ACallerShortOfRoomStaysInStep) {
  const Ratio ratio = GetParam();
  const std::vector<double> x = Signal(6000);
  const StereoRun whole = Resample(ratio, x, x, {3000});
  BandLimitedResampler resampler;
  ASSERT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1));
  std::vector<double> out(whole.left.size());
  for (const std::uint64_t room : {std::uint64_t{7}, std::uint64_t{0}}) {
    std::vector<double> in(x.begin(), x.begin() + 3000);
    resampler.Reset();
    const std::uint64_t first = resampler.OutputCount(3000);
    ASSERT_EQ(resampler.Process({3000, in.data(), nullptr}, out.data(), nullptr, room),
              std::min(room, first));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(room),
                           whole.left.begin()));
    in.assign(x.begin() + 3000, x.end());
    const std::uint32_t second = resampler.Process({3000, in.data(), nullptr}, out.data(), nullptr);
    ASSERT_EQ(first + second, whole.left.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + second,
                           whole.left.begin() + static_cast<std::ptrdiff_t>(first)));
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ExactPhase, ::testing::ValuesIn(kRatios), RatioName);

// The filter: a tone in the passband comes out at its level with nothing
// else, a tone beyond the lower rate's half leaves nothing.
class Quality : public ::testing::TestWithParam<Ratio> {};

// The output of a mono run, less the filter's start.
std::vector<double> Settled(const Ratio& ratio, const std::vector<double>& input) {
  BandLimitedResampler resampler;
  EXPECT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1));
  std::vector<double> in = input;
  std::vector<double> out(resampler.OutputCount(static_cast<std::uint32_t>(in.size())));
  resampler.Process({static_cast<std::uint32_t>(in.size()), in.data(), nullptr}, out.data(),
                    nullptr);
  const std::size_t start = CeilOfRatio(2 * resampler.DelayFrames() + 1, ratio);
  return std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

double LowerShare(const Ratio& ratio) {
  return ratio.up < ratio.down ? static_cast<double>(ratio.up) / static_cast<double>(ratio.down)
                               : 1.0;
}

TEST_P(Quality, A1kHzSineAt48kHzHasThdPlusNoiseBelowMinus110Db) {
  const Ratio ratio = GetParam();
  // 1 kHz at -6 dBFS at 48 kHz; going down by more than 16, it is scaled to
  // stay in the band.
  const double frequency = 1000.0 / 48000.0 * std::min(1.0, LowerShare(ratio) * 16.0);
  const std::vector<double> out = Settled(ratio, Tone(48000, frequency, 0.5));
  const double outFrequency =
      frequency * static_cast<double>(ratio.down) / static_cast<double>(ratio.up);
  const test::ToneFit fit = FitTone(out, outFrequency);
  EXPECT_LT(fit.residualDb, -110.0);
  EXPECT_NEAR(DbOf(fit.amplitude, 0.5), 0.0, 0.01);
}

TEST_P(Quality, ThePassbandIsFlatWithin0p01DbTo0p45OfTheLowerRate) {
  const Ratio ratio = GetParam();
  for (const double share : {0.01, 0.1, 0.25, 0.4, 0.45}) {
    const double frequency = share * LowerShare(ratio);
    const std::vector<double> out = Settled(ratio, Tone(30000, frequency, 0.5));
    const double outFrequency =
        frequency * static_cast<double>(ratio.down) / static_cast<double>(ratio.up);
    const test::ToneFit fit = FitTone(out, outFrequency);
    EXPECT_NEAR(DbOf(fit.amplitude, 0.5), 0.0, 0.01) << "at " << share << " of the lower rate";
    EXPECT_LT(fit.residualDb, -110.0) << "at " << share << " of the lower rate";
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, Quality, ::testing::ValuesIn(kRatios), RatioName);

// Going down, what lies beyond the output's half must not fold into it.
class Stopband : public ::testing::TestWithParam<Ratio> {};

TEST_P(Stopband, ToneFromHalfTheLowerRateOnIsAtLeast110DbDown) {
  const Ratio ratio = GetParam();
  // Tones beyond the output's half would fold into the audio: from the
  // stopband's start to the input's own half.
  const double stopbandStart = 0.5 * LowerShare(ratio);
  for (const double share : {0.0, 0.1, 0.5, 0.95}) {
    const double frequency = stopbandStart + share * (0.5 - stopbandStart);
    const std::vector<double> out = Settled(ratio, Tone(30000, frequency, 0.5));
    double power = 0.0;
    for (const double v : out) {
      power += v * v;
    }
    const double rms = std::sqrt(power / static_cast<double>(out.size()));
    EXPECT_LT(DbOf(rms, 0.5 / std::sqrt(2.0)), -110.0)
        << "at " << frequency << " of the input rate";
  }
}

INSTANTIATE_TEST_SUITE_P(DownRatios, Stopband,
                         ::testing::Values(Ratio{147, 160}, Ratio{440, 441}, Ratio{1, 6}),
                         RatioName);

// A passband asked to end sooner keeps its flatness there and the same
// stopband, with a shorter filter.
TEST(NarrowPassband, IsFlatToItsEndAndStopsFromTheSameHalf) {
  const Ratio ratio{440, 441};
  BandLimitedResampler full;
  BandLimitedResampler narrow;
  ASSERT_TRUE(full.Prepare(ratio.up, ratio.down, 1));
  ASSERT_TRUE(narrow.Prepare(ratio.up, ratio.down, 1, 0.1));
  EXPECT_LT(narrow.DelayFrames() * 5, full.DelayFrames());
  const double outPerIn = static_cast<double>(ratio.down) / static_cast<double>(ratio.up);
  for (const double frequency : {0.01, 0.05, 0.1 * 440.0 / 441.0}) {
    BandLimitedResampler resampler;
    ASSERT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1, 0.1));
    std::vector<double> in = Tone(20000, frequency, 0.5);
    std::vector<double> out(resampler.OutputCount(20000));
    resampler.Process({20000, in.data(), nullptr}, out.data(), nullptr);
    out.erase(out.begin(), out.begin() + 2 * resampler.DelayFrames() + 2);
    const test::ToneFit fit = FitTone(out, frequency * outPerIn);
    EXPECT_NEAR(DbOf(fit.amplitude, 0.5), 0.0, 0.01) << frequency;
    EXPECT_LT(fit.residualDb, -110.0) << frequency;
  }
  for (const double frequency : {0.4989, 0.4995}) {
    BandLimitedResampler resampler;
    ASSERT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1, 0.1));
    std::vector<double> in = Tone(20000, frequency, 0.5);
    std::vector<double> out(resampler.OutputCount(20000));
    resampler.Process({20000, in.data(), nullptr}, out.data(), nullptr);
    double power = 0.0;
    for (std::size_t k = 2 * resampler.DelayFrames() + 2; k < out.size(); ++k) {
      power += out[k] * out[k];
    }
    const double rms = std::sqrt(power / static_cast<double>(out.size()));
    EXPECT_LT(DbOf(rms, 0.5 / std::sqrt(2.0)), -110.0) << frequency;
  }
}

// Where a marker lands: output frame k stands for input time
// k * down / up - DelayFrames().
TEST(BandLimitedResamplerTime, AMarkerLandsAtItsInstantPlusTheDelay) {
  for (const Ratio& ratio : kRatios) {
    BandLimitedResampler resampler;
    ASSERT_TRUE(resampler.Prepare(ratio.up, ratio.down, 1));
    const std::uint32_t n = 8000;
    const double marked = 2000.0;
    // A click narrower than the band: a Gaussian a few frames wide.
    const double width = 3.0 / LowerShare(ratio);
    std::vector<double> in(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const double d = (static_cast<double>(i) - marked) / width;
      in[i] = std::exp(-d * d / 2.0);
    }
    std::vector<double> out(resampler.OutputCount(n));
    resampler.Process({n, in.data(), nullptr}, out.data(), nullptr);
    double moment = 0.0;
    double mass = 0.0;
    for (std::size_t k = 0; k < out.size(); ++k) {
      moment += static_cast<double>(k) * out[k];
      mass += out[k];
    }
    const double expected = (marked + resampler.DelayFrames()) * static_cast<double>(ratio.up) /
                            static_cast<double>(ratio.down);
    EXPECT_NEAR(moment / mass, expected, 1e-3) << ratio.up << "/" << ratio.down;
  }
}

// The measuring tool first: it must report the figure of a signal made
// with a known distortion.
TEST(ToneFitMeter, ReportsAKnownDistortion) {
  std::vector<double> x = Tone(48000, 1000.0 / 48000.0, 0.5);
  const std::vector<double> third = Tone(48000, 3000.0 / 48000.0, 0.5e-6);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] += third[i];
  }
  const test::ToneFit fit = FitTone(x, 1000.0 / 48000.0);
  EXPECT_NEAR(fit.residualDb, -120.0, 0.01);
  EXPECT_NEAR(fit.amplitude, 0.5, 1e-12);
  EXPECT_LT(FitTone(Tone(48000, 0.03, 0.5), 0.03).residualDb, -250.0);
}

// Every system computes the same coefficients and sums: these bits are
// checked on Linux and under Windows alike.
TEST(BandLimitedResamplerBits, AreTheSameOnEverySystem) {
  std::uint64_t hash = 14695981039346656037u;
  for (const Ratio& ratio : kRatios) {
    const std::vector<double> x = Signal(3001);
    const StereoRun run = Resample(ratio, x, x, {1000});
    for (const double v : run.left) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      hash = (hash ^ bits) * 1099511628211u;
    }
  }
  EXPECT_EQ(hash, 10175853649034844369u);
}

TEST(BandLimitedResamplerBlocks, AllocateNothingOnceABlockSizeWasSeen) {
  BandLimitedResampler resampler;
  ASSERT_TRUE(resampler.Prepare(440, 441, 2));
  std::vector<double> in = Signal(4800);
  std::vector<double> outLeft(5000);
  std::vector<double> outRight(5000);
  resampler.Process({4800, in.data(), in.data()}, outLeft.data(), outRight.data());
  const test::HeapFigures before = test::HeapProbe::Figures();
  {
    test::HeapProbe::Counting counting;
    for (const std::uint32_t n : {480u, 1u, 4800u, 0u, 2000u}) {
      resampler.Process({n, in.data(), in.data()}, outLeft.data(), outRight.data());
    }
  }
  EXPECT_EQ(test::HeapProbe::Figures().allocations, before.allocations);
}

TEST(BandLimitedResamplerReset, StartsAgainFromSilenceWithTheSameRatio) {
  const std::vector<double> x = Signal(5000);
  const StereoRun fresh = Resample({441, 440}, x, x, {5000});
  BandLimitedResampler resampler;
  ASSERT_TRUE(resampler.Prepare(441, 440, 1));
  std::vector<double> in = Signal(777);
  std::vector<double> out(resampler.OutputCount(777));
  resampler.Process({777, in.data(), nullptr}, out.data(), nullptr);
  resampler.Reset();
  in = x;
  out.assign(resampler.OutputCount(5000), 0.0);
  ASSERT_EQ(resampler.Process({5000, in.data(), nullptr}, out.data(), nullptr), out.size());
  EXPECT_EQ(out, fresh.left);
}

TEST(BandLimitedResamplerPrepare, RefusesWhatItCannotDo) {
  struct Case {
    std::uint64_t up;
    std::uint64_t down;
    std::uint32_t channels;
    bool accepted;
    double passband = BandLimitedResampler::kFullPassband;
  };
  const Case cases[] = {
      {0, 1, 1, false},
      {1, 0, 1, false},
      {1, 1, 0, false},
      {1, 1, 3, false},
      {0x80000000u, 1, 1, false},
      // Reduced by the gcd first.
      {0x80000000u, 0x40000000u, 2, true},
      // Coefficients past 2 MiB: a filter of 1.5 million taps, or 17 rows
      // of 88000.
      {1, 10000, 1, false},
      {17, 10000, 1, false},
      {1, 100, 1, true},
      {3, 1000, 1, true},
      // Passbands outside 0.01 to 0.45 of the lower rate.
      {2, 1, 1, false, 0.0},
      {2, 1, 1, false, 0.46},
      {2, 1, 1, true, 0.01},
  };
  for (const Case& c : cases) {
    BandLimitedResampler resampler;
    EXPECT_EQ(resampler.Prepare(c.up, c.down, c.channels, c.passband), c.accepted)
        << c.up << "/" << c.down << " on " << c.channels;
    EXPECT_EQ(resampler.prepared(), c.accepted);
  }
}

}  // namespace
}  // namespace zel5
