/*
 * Checks the correction step that follows the converter's up/down factors, whose ratio only
 * approximates some output rates. For each pair in kPairs it checks the correction ratio, and the
 * frame count of ten seconds of noise: the output rate's count with the correction, and the
 * factors' count with it off (ConverterOptions{false}). It then checks that a tone keeps its level
 * under the correction, that a 1:1 correction changes no byte, and that Reset returns the
 * converter to its first-call output. FramesOfTenSeconds is the shared driver, and it builds a
 * fresh converter on each call.
 */
#include "convert/rate_correction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "convert/tone_fit.h"
#include "support/pcm_format.h"
#include "support/uniform_noise.h"

namespace zel5 {
namespace {

using test::Pcm;

// A {1, 1} correction marks a pair whose factors already reach the output rate; the tone and
// bit-identity tests pick pairs by that mark.
struct RatePair {
  std::uint32_t input;
  std::uint32_t output;
  CorrectionRatio correction;
};

// Gives names such as 44100_to_48000; the tone test also builds it by hand for its trace.
std::string PairName(const ::testing::TestParamInfo<RatePair>& info) {
  return std::to_string(info.param.input) + "_to_" + std::to_string(info.param.output);
}

// The pairs whose factors only approach the rate, and pairs they hit.
const RatePair kPairs[] = {
    {44100, 48000, {440, 441}},   {48000, 44100, {441, 440}}, {11025, 48000, {440, 441}},
    {22050, 48000, {5440, 5439}}, {8000, 44100, {441, 440}},  {8000, 22050, {441, 440}},
    {44100, 22050, {1, 1}},       {48000, 8000, {1, 1}},      {32000, 48000, {1, 1}},
    {44100, 44100, {1, 1}},
};

class RateCorrection : public ::testing::TestWithParam<RatePair> {};

// FindRateFactors takes the output rate first and the input rate second, the same order used
// wherever factors are found in these tests.
TEST_P(RateCorrection, IsTheRatioTheFactorsMiss) {
  const RatePair& pair = GetParam();
  const RateFactors factors = FindRateFactors(static_cast<std::int32_t>(pair.output),
                                              static_cast<std::int32_t>(pair.input));
  EXPECT_EQ(RateCorrectionRatio(pair.input, pair.output, factors), pair.correction);
}

// 1000 blocks of input / 100 frames each make ten seconds of input at any rate.
constexpr int kBlocks = 1000;

// About ten seconds of 10 ms blocks through a converter as a ring feeds it;
// the frames it gave.
std::uint64_t FramesOfTenSeconds(const RatePair& pair, const ConverterOptions& options,
                                 std::vector<std::uint8_t>* bytes = nullptr) {
  const WAVEFORMATEX in = Pcm(pair.input, 2);
  const WAVEFORMATEX out = Pcm(pair.output, 2);
  FormatConverterPtr converter = MakeFormatConverter(options);
  std::uint32_t size = 0;
  // Init reports through size how many bytes one call may write; that number sizes the buffer and
  // is passed back as the capacity on every call.
  EXPECT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &size), S_OK);
  std::vector<std::uint8_t> buffer(size);
  // 10 ms of input, e.g. 441 frames at 44100 Hz; the same two noise blocks are fed on every
  // iteration.
  const std::uint32_t block = pair.input / 100;
  std::vector<double> left = test::UniformNoise(block, 1, 0.5);
  std::vector<double> right = test::UniformNoise(block, 2, 0.5);
  std::uint64_t frames = 0;
  for (int b = 0; b < kBlocks; ++b) {
    std::uint32_t written = 0;
    EXPECT_EQ(converter->ConvertSamples({block, left.data(), right.data()}, buffer.data(), size,
                                        &written),
              S_OK);
    // Dividing by 4 counts frames of the two-channel format, at four bytes each.
    frames += written / 4;
    if (bytes != nullptr) {
      // Only the bit-identity test asks for the bytes, which are appended in call order.
      bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + written);
    }
  }
  return frames;
}

TEST_P(RateCorrection, PutsTheStreamAtExactlyTheOutputRate) {
  const RatePair& pair = GetParam();
  // The filters' start costs no frame: n frames in give n x output / input,
  // rounded up by each of the two steps.
  const std::uint64_t in = std::uint64_t{pair.input / 100} * kBlocks;
  // Ceiling of in x output / input; for 44100 to 48000, in = 441000 and exact = 480000, so 480000
  // to 480002 frames pass.
  const std::uint64_t exact = (in * pair.output + pair.input - 1) / pair.input;
  const std::uint64_t frames = FramesOfTenSeconds(pair, {});
  EXPECT_GE(frames, exact);
  EXPECT_LE(frames, exact + 2);

  // Without it, the stream runs at the rate the factors give.
  const RateFactors factors = FindRateFactors(static_cast<std::int32_t>(pair.output),
                                              static_cast<std::int32_t>(pair.input));
  // With the correction off, the count is the ceiling of in x up / down, with no slack allowed.
  const std::uint64_t stuffed = in * static_cast<std::uint64_t>(factors.up);
  const std::uint64_t down = static_cast<std::uint64_t>(factors.down);
  EXPECT_EQ(FramesOfTenSeconds(pair, ConverterOptions{false}), (stuffed + down - 1) / down);
}

INSTANTIATE_TEST_SUITE_P(RatePairs, RateCorrection, ::testing::ValuesIn(kPairs), PairName);

TEST(CorrectionPassband, IsTheBandTheFactorsKeepAtMostTheFullBand) {
  const struct {
    std::uint32_t input;
    std::uint32_t output;
    double passband;
  } cases[] = {
      // 21000 Hz of 48000.
      {44100, 48000, 0.4375},
      // 5250 Hz of 48000; 3809.5 Hz of the factors' 44000.
      {11025, 48000, 0.109375},
      {8000, 44100, 8000.0 / 2.1 / 44000.0},
      // 20952 Hz of 44000 is over the full band.
      {48000, 44100, 0.45},
  };
  for (const auto& c : cases) {
    const RateFactors factors =
        FindRateFactors(static_cast<std::int32_t>(c.output), static_cast<std::int32_t>(c.input));
    // Each expected band is a fraction of a rate, as the case comments trace: 44100 / 2.1 = 21000
    // Hz over 48000 is 0.4375, and once a fraction would pass 0.45 the result is 0.45.
    EXPECT_DOUBLE_EQ(CorrectionPassband(c.input, c.output, factors), c.passband)
        << c.input << " Hz to " << c.output << " Hz";
  }
}

// A tone the factors' cascade keeps comes out of the correction at its
// level, at exactly its frequency.
void ExpectTheLevelKept(const RatePair& pair) {
  const RateFactors factors = FindRateFactors(static_cast<std::int32_t>(pair.output),
                                              static_cast<std::int32_t>(pair.input));
  // The rate the factors alone produce, and the rate the uncorrected output is fitted at.
  const double factorsRate = static_cast<double>(pair.input) * factors.up / factors.down;
  // Inside the band the factors' cascade keeps, and under 0.45 of the rate.
  const double hz = 0.8 * std::min(std::min(static_cast<double>(pair.input), factorsRate) / 2.1,
                                   0.45 * std::min(factorsRate, static_cast<double>(pair.output)));
  // Converts one second of a mono tone (pair.input frames in one call) and fits the tone at hz /
  // rate, with rate the rate the output is expected to run at.
  const auto levelAt = [&](const ConverterOptions& options, double rate) {
    const WAVEFORMATEX in = Pcm(pair.input, 1);
    const WAVEFORMATEX out = Pcm(pair.output, 1);
    FormatConverterPtr converter = MakeFormatConverter(options);
    std::uint32_t size = 0;
    EXPECT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &size), S_OK);
    std::vector<double> tone = test::Tone(pair.input, hz / pair.input, 0.5);
    std::vector<std::uint8_t> buffer(size);
    std::uint32_t written = 0;
    EXPECT_EQ(converter->ConvertSamples({pair.input, tone.data(), nullptr}, buffer.data(), size,
                                        &written),
              S_OK);
    // The filters' start left out.
    std::vector<double> samples;
    // Starts at output / 10, skipping the first 100 ms; written / 2 counts mono frames of two
    // bytes each.
    for (std::uint32_t i = pair.output / 10; i < written / 2; ++i) {
      // Rebuilds each little-endian 16-bit sample and scales it by 32767 back to about the tone's
      // range.
      samples.push_back(static_cast<std::int16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8) /
                        32767.0);
    }
    return test::FitTone(samples, hz / rate);
  };
  // Without the correction the stream runs at factorsRate, so the same tone must be fitted at that
  // rate to compare levels.
  const test::ToneFit alone = levelAt(ConverterOptions{false}, factorsRate);
  const test::ToneFit corrected = levelAt({}, pair.output);
  // The corrected amplitude must be within 0.01 dB of the uncorrected one.
  EXPECT_NEAR(test::DbOf(corrected.amplitude, alone.amplitude), 0.0, 0.01) << hz << " Hz";
  // At the output rate the tone fits as well as at the factors' rate.
  EXPECT_LT(corrected.residualDb, alone.residualDb + 1.0) << hz << " Hz";
}

TEST(RateCorrectionOfATone, KeepsTheLevelOfWhatTheFactorsKeep) {
  for (const RatePair& pair : kPairs) {
    // Pairs with a 1:1 correction have no correction to test here.
    if (pair.correction.up != pair.correction.down) {
      SCOPED_TRACE(PairName({pair, 0}));
      ExpectTheLevelKept(pair);
    }
  }
}

// For pairs the factors already hit, turning the correction on must leave every output byte of ten
// seconds the same.
TEST(RateCorrectionWhereTheFactorsHitTheRate, ChangesNoBit) {
  for (const RatePair& pair : kPairs) {
    if (pair.correction.up != pair.correction.down) {
      continue;
    }
    std::vector<std::uint8_t> corrected;
    std::vector<std::uint8_t> alone;
    FramesOfTenSeconds(pair, {}, &corrected);
    FramesOfTenSeconds(pair, ConverterOptions{false}, &alone);
    EXPECT_EQ(corrected, alone) << pair.input << " Hz to " << pair.output << " Hz";
  }
}

TEST(RateCorrectionReset, StartsTheCorrectionFromSilenceToo) {
  const WAVEFORMATEX in = Pcm(44100, 1);
  const WAVEFORMATEX out = Pcm(48000, 1);
  FormatConverterPtr converter = MakeFormatConverter();
  std::uint32_t size = 0;
  ASSERT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &size), S_OK);
  std::vector<std::uint8_t> buffer(size);
  const auto convert = [&](std::vector<double> samples) {
    std::uint32_t written = 0;
    EXPECT_EQ(converter->ConvertSamples(
                  {static_cast<std::uint32_t>(samples.size()), samples.data(), nullptr},
                  buffer.data(), size, &written),
              S_OK);
    return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + written);
  };
  // 11 x 441 frames bring the factors' phase back to 0, which Reset keeps.
  const std::vector<double> x = test::UniformNoise(4851, 3, 0.9);
  const std::vector<std::uint8_t> first = convert(x);
  // A second, different block moves the filters and the correction away from their start state.
  convert(test::UniformNoise(4851, 4, 0.9));
  ASSERT_EQ(converter->Reset(), S_OK);
  // After Reset, the same input must give the same bytes as the first call on the fresh converter,
  // so Reset has to clear the correction's state as well as the filters'.
  EXPECT_EQ(convert(x), first);
}

}  // namespace
}  // namespace zel5
