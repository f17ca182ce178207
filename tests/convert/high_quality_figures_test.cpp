// What the high-quality path does to a signal: the distortion and noise it
// adds to a tone, in doubles and on the 16-bit floor, what it lets alias,
// how flat its passband is, and where a marker lands in time.
#include "convert/high_quality_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "convert/tone_fit.h"
#include "support/pcm_format.h"

namespace zel5 {
namespace {

using test::DbOf;
using test::FitTone;
using test::Tone;

struct RatePair {
  std::uint32_t in;
  std::uint32_t out;
};

std::string PairName(const ::testing::TestParamInfo<RatePair>& info) {
  return std::to_string(info.param.in) + "_to_" + std::to_string(info.param.out);
}

double LowerRate(const RatePair& pair) {
  return static_cast<double>(std::min(pair.in, pair.out));
}

// The doubles at the output rate, as the converter drives the rate change:
// both channels, in 10 ms blocks. The filter's start is left out.
struct Resampled {
  std::vector<double> left;
  std::vector<double> right;
};

Resampled ResampleSettled(const RatePair& pair, std::vector<double> left,
                          std::vector<double> right) {
  HighQualityRate rate;
  EXPECT_TRUE(rate.Prepare(pair.in, pair.out, 2));
  Resampled out;
  const std::uint32_t block = pair.in / 100;
  for (std::size_t at = 0; at < left.size(); at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, left.size() - at));
    const std::uint64_t count = rate.OutputCount(n);
    std::vector<double> outLeft(count);
    std::vector<double> outRight(count);
    EXPECT_EQ(rate.Process({n, left.data() + at, right.data() + at}, outLeft.data(),
                           outRight.data(), count),
              count);
    out.left.insert(out.left.end(), outLeft.begin(), outLeft.end());
    out.right.insert(out.right.end(), outRight.begin(), outRight.end());
  }
  const auto settle = static_cast<std::ptrdiff_t>(
      std::ceil((2.0 * rate.DelayFrames() + 1.0) * static_cast<double>(rate.up()) /
                static_cast<double>(rate.down())));
  out.left.erase(out.left.begin(), out.left.begin() + settle);
  out.right.erase(out.right.begin(), out.right.begin() + settle);
  return out;
}

// The left channel of a stereo converter's 16-bit output, over 32767, from
// a tenth of a second on.
std::vector<double> SixteenBitLeft(const RatePair& pair, const ConverterOptions& options,
                                   std::vector<double> signal) {
  const WAVEFORMATEX in = test::Pcm(pair.in, 2);
  const WAVEFORMATEX out = test::Pcm(pair.out, 2);
  FormatConverterPtr converter = MakeFormatConverter(options);
  std::uint32_t size = 0;
  EXPECT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &size), S_OK);
  std::vector<std::uint8_t> pcm(size);
  std::vector<double> left;
  const std::uint32_t block = pair.in / 100;
  for (std::size_t at = 0; at < signal.size(); at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.size() - at));
    std::uint32_t written = 0;
    EXPECT_EQ(converter->ConvertSamples({n, signal.data() + at, signal.data() + at}, pcm.data(),
                                        size, &written),
              S_OK);
    for (std::uint32_t i = 0; i < written; i += 4) {
      left.push_back(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8) / 32767.0);
    }
  }
  left.erase(left.begin(), left.begin() + pair.out / 10);
  return left;
}

constexpr ConverterOptions kHighQuality{true, ConversionQuality::kHigh};

// A 1 kHz sine at -6 dBFS.
class HighQualityThdPlusNoise : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityThdPlusNoise, InDoublesIsAtMostMinus110Db) {
  const RatePair& pair = GetParam();
  const std::vector<double> sine = Tone(pair.in, 1000.0 / pair.in, 0.5);
  const Resampled out = ResampleSettled(pair, sine, sine);
  for (const std::vector<double>* channel : {&out.left, &out.right}) {
    const test::ToneFit fit = FitTone(*channel, 1000.0 / pair.out);
    EXPECT_LE(fit.residualDb, -110.0);
    EXPECT_NEAR(DbOf(fit.amplitude, 0.5), 0.0, 0.01);
  }
}

// Truncating to 16 bits leaves a floor far above the path's own; the
// converted sine sits on it as the same sine made at the output rate does.
// Truncation's error depends on where the samples fall on the sine, so the
// one made directly lies where the path puts it, delayed by its filter.
TEST_P(HighQualityThdPlusNoise, On16BitsIsTheFloorOfTheSineMadeAtTheOutputRate) {
  const RatePair& pair = GetParam();
  HighQualityRate rate;
  ASSERT_TRUE(rate.Prepare(pair.in, pair.out, 2));
  const double delaySeconds = rate.DelayFrames() / pair.in;
  std::vector<double> direct(pair.out);
  for (std::size_t k = 0; k < direct.size(); ++k) {
    const double seconds = static_cast<double>(k) / pair.out - delaySeconds;
    direct[k] = 0.5 * std::sin(6.283185307179586 * 1000.0 * seconds);
  }
  const test::ToneFit converted = FitTone(
      SixteenBitLeft(pair, kHighQuality, Tone(pair.in, 1000.0 / pair.in, 0.5)), 1000.0 / pair.out);
  const test::ToneFit made =
      FitTone(SixteenBitLeft({pair.out, pair.out}, {}, direct), 1000.0 / pair.out);
  EXPECT_NEAR(converted.residualDb, made.residualDb, 0.25);
  EXPECT_NEAR(DbOf(converted.amplitude, made.amplitude), 0.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityThdPlusNoise,
                         ::testing::Values(RatePair{44100, 48000}, RatePair{48000, 44100},
                                           RatePair{8000, 44100}, RatePair{11025, 48000},
                                           RatePair{44100, 22050}, RatePair{22050, 44100}),
                         PairName);

// Tones the output rate cannot hold leave at most -110 dB behind.
TEST(HighQualityAlias, ToneAboveHalfTheOutputRateIsAtLeast110DbDown) {
  const struct {
    RatePair pair;
    double hz;
  } cases[] = {
      {{48000, 8000}, 10000.0},
      {{48000, 8000}, 4000.0},
      {{44100, 22050}, 12000.0},
      {{48000, 44100}, 22500.0},
  };
  for (const auto& c : cases) {
    const std::vector<double> tone = Tone(c.pair.in, c.hz / c.pair.in, 0.5);
    const Resampled out = ResampleSettled(c.pair, tone, tone);
    double power = 0.0;
    for (const double v : out.left) {
      power += v * v;
    }
    const double rms = std::sqrt(power / static_cast<double>(out.left.size()));
    EXPECT_LE(DbOf(rms, 0.5 / std::sqrt(2.0)), -110.0)
        << c.hz << " Hz from " << c.pair.in << " to " << c.pair.out;
  }
}

class HighQualityPassband : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityPassband, IsFlatWithin0p01DbTo0p45OfTheLowerRate) {
  const RatePair& pair = GetParam();
  for (const double share : {0.01, 0.1, 0.25, 0.4, 0.45}) {
    const double hz = share * LowerRate(pair);
    const std::vector<double> tone = Tone(pair.in / 2, hz / pair.in, 0.5);
    const test::ToneFit fit = FitTone(ResampleSettled(pair, tone, tone).left, hz / pair.out);
    EXPECT_NEAR(DbOf(fit.amplitude, 0.5), 0.0, 0.01) << hz << " Hz";
  }
}

// 47999 Hz to 44100 Hz interpolates between the rows of a grid.
INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityPassband,
                         ::testing::Values(RatePair{44100, 48000}, RatePair{48000, 44100},
                                           RatePair{11025, 48000}, RatePair{44100, 22050},
                                           RatePair{48000, 8000}, RatePair{47999, 44100}),
                         PairName);

// Markers a second apart land a second of the output rate apart, each at
// its input instant plus the filter's delay: the rate is exact and the
// delay is the one stated.
class HighQualityTime : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityTime, MarkersLandAtTheirInstantsPlusTheDelay) {
  const RatePair& pair = GetParam();
  HighQualityRate rate;
  ASSERT_TRUE(rate.Prepare(pair.in, pair.out, 1));
  // Gaussian clicks a few frames of the lower rate wide, well inside the
  // band, at 0.5, 1.5 and 2.5 s.
  const double width = 3.0 * pair.in / LowerRate(pair);
  const std::vector<double> instants{0.5 * pair.in, 1.5 * pair.in, 2.5 * pair.in};
  std::vector<double> in(3 * pair.in);
  for (std::size_t i = 0; i < in.size(); ++i) {
    for (const double instant : instants) {
      const double d = (static_cast<double>(i) - instant) / width;
      in[i] += std::exp(-d * d / 2.0);
    }
  }
  std::vector<double> out;
  const std::uint32_t block = pair.in / 100 + 3;
  for (std::size_t at = 0; at < in.size(); at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, in.size() - at));
    std::vector<double> part(rate.OutputCount(n));
    rate.Process({n, in.data() + at, nullptr}, part.data(), nullptr, part.size());
    out.insert(out.end(), part.begin(), part.end());
  }
  const double outPerIn = static_cast<double>(pair.out) / pair.in;
  for (const double instant : instants) {
    const double expected = (instant + rate.DelayFrames()) * outPerIn;
    // The centroid of the output within a quarter second of it.
    double moment = 0.0;
    double mass = 0.0;
    const auto from = static_cast<std::size_t>(expected - pair.out / 4.0);
    for (std::size_t k = from; k < from + pair.out / 2; ++k) {
      moment += static_cast<double>(k) * out[k];
      mass += out[k];
    }
    EXPECT_NEAR(moment / mass, expected, 1e-3) << "marker at " << instant;
  }
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityTime,
                         ::testing::Values(RatePair{44100, 48000}, RatePair{48000, 44100},
                                           RatePair{11025, 48000}, RatePair{8000, 44100},
                                           RatePair{22050, 48000}, RatePair{48000, 8000}),
                         PairName);

}  // namespace
}  // namespace zel5
