// The resampler's fused pass against the resampler as it is defined: the
// block stuffed with zeros into arrays, each stage's Filter (nspdbIir) run
// over them in turn, every M-th sample kept. Every double must come out
// with the same bits, every count and phase the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "convert/low_pass_stage.h"
#include "convert/pcm_samples.h"
#include "convert/resampler.h"
#include "support/pcm_format.h"
#include "support/raise_recorder.h"
#include "support/uniform_noise.h"

namespace zel5 {
namespace {

using test::Pcm;

// One stagewise call's output; count always equals left.size(), and right stays empty for mono.
struct Block {
  std::uint32_t count = 0;
  std::vector<double> left;
  std::vector<double> right;
};

// The stages are designed as the resampler designs its own (same cutoffs,
// same stuffed rate) and driven the plain way.
class StagewiseResampler {
 public:
  // up_ and down_ are the L and M that FindRateFactors gives for the pair, taken in
  // output-then-input order.
  StagewiseResampler(std::uint32_t input, std::uint32_t output, std::uint16_t channels)
      : input_(input), output_(output), channels_(channels) {
    const RateFactors factors =
        FindRateFactors(static_cast<std::int32_t>(output), static_cast<std::int32_t>(input));
    up_ = static_cast<std::uint32_t>(factors.up);
    down_ = static_cast<std::uint32_t>(factors.down);
    SetFormat();
  }

  // A throwaway Resampler supplies the stage count, each stage's cutoff and each stage's stuffed
  // rate, so the plain stages match the fused pass's design. The LowPassStage objects are
  // replaced, so their history starts again, but phase_ is left as it was.
  void SetFormat() {
    Resampler designer;
    designer.FindRatio(static_cast<std::int32_t>(output_), static_cast<std::int32_t>(input_));
    const WAVEFORMATEX format = Pcm(input_, channels_);
    designer.SetFormat(&format);
    stageCount_ = designer.stageCount();
    stages_ = std::make_unique<LowPassStage[]>(stageCount_);
    for (std::uint32_t s = 0; s < stageCount_; ++s) {
      // Each stage is set up at its own stuffed rate, not at the input rate.
      const WAVEFORMATEX stuffed = Pcm(designer.stage(s).rate(), channels_);
      stages_[s].SetCutoff(designer.stage(s).cutoff());
      stages_[s].SetFormat(&stuffed);
    }
  }

  // Inserts up_ - 1 zeros after each input sample and scales the sample by up_. For up_ = 3 and
  // count = 2, n = 6 and only indices 0 and 3 hold 3 x the input. The stages then filter the array
  // in place, one after another, and every down_-th sample is kept from the carried phase on.
  Block Resample(const double* left, const double* right, std::uint32_t count) {
    const std::size_t n = static_cast<std::size_t>(count) * up_;
    // One spare element: an empty block still hands nspdbIir an array.
    std::vector<double> stuffedLeft(n + 1, 0.0);
    std::vector<double> stuffedRight(n + 1, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
      stuffedLeft[i * up_] = static_cast<double>(up_) * left[i];
      if (right != nullptr) {
        stuffedRight[i * up_] = static_cast<double>(up_) * right[i];
      }
    }
    // The block covers only the n stuffed samples; the spare element stays outside it.
    const SampleBlock stuffed{static_cast<std::uint32_t>(n), stuffedLeft.data(),
                              right != nullptr ? stuffedRight.data() : nullptr};
    for (std::uint32_t s = 0; s < stageCount_; ++s) {
      stages_[s].Filter(stuffed);
    }
    Block out;
    // phase_ is where in this block the next kept sample falls. For n = 6 and down_ = 4, indices 0
    // and 4 are kept, at ends at 8, and phase_ becomes 2 for the next block.
    std::size_t at = phase_;
    for (; at < n; at += down_) {
      out.left.push_back(stuffedLeft[at]);
      if (right != nullptr) {
        out.right.push_back(stuffedRight[at]);
      }
    }
    out.count = static_cast<std::uint32_t>(out.left.size());
    // For an empty block, or one shorter than the phase, nothing is kept and the phase just
    // shrinks by n.
    phase_ = static_cast<std::uint32_t>(at - n);
    return out;
  }

  std::uint32_t phase() const { return phase_; }

 private:
  std::uint32_t input_;
  std::uint32_t output_;
  std::uint16_t channels_;
  std::uint32_t up_ = 1;
  std::uint32_t down_ = 1;
  std::uint32_t phase_ = 0;
  std::uint32_t stageCount_ = 0;
  std::unique_ptr<LowPassStage[]> stages_;
};

// memcmp compares bit patterns, so +0.0 and -0.0 (and differing NaN payloads) count as different
// where == would not; the n == 0 check keeps memcmp away from a possibly null data pointer.
bool SameBits(const std::vector<double>& a, const double* b, std::size_t n) {
  return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(double)) == 0);
}

// Noise with the values where a shortcut would show: stretches of -0.0 and
// +0.0 (signed zeros through the products with stuffed zeros), subnormals,
// full scale and beyond.
std::vector<double> Signal(std::size_t n, unsigned seed) {
  // The first nine samples are set to -0.0 and the next eight to +0.0; the specials go at 40, 47,
  // 54 and so on, each only if it fits in n.
  std::vector<double> x = test::UniformNoise(n, seed, 1.0);
  for (std::size_t i = 0; i < 9 && i < n; ++i) {
    x[i] = -0.0;
  }
  for (std::size_t i = 9; i < 17 && i < n; ++i) {
    x[i] = 0.0;
  }
  const double specials[] = {
      std::numeric_limits<double>::denorm_min(), -1e-310, 1.0, -1.0, 1.5, -0.0};
  for (std::size_t k = 0; k < std::size(specials) && 40 + 7 * k < n; ++k) {
    x[40 + 7 * k] = specials[k];
  }
  return x;
}

constexpr std::uint32_t kFrames = 257;

struct Schedule {
  const char* name;
  // The odd splits add up to 257 as well and include a zero-frame call.
  std::vector<std::uint32_t> blocks;  // frames per call; they add up to kFrames
};

std::vector<Schedule> Schedules() {
  return {
      {"whole", {kFrames}},
      {"one frame each", std::vector<std::uint32_t>(kFrames, 1)},
      {"odd splits", {1, 0, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 59}},
  };
}

struct RatePair {
  std::uint32_t input;
  std::uint32_t output;
};

// 64 pairs from the eight common rates, equal rates included, plus the six small pairs: 70 pairs
// in all.
std::vector<RatePair> RatePairs() {
  const std::uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
  std::vector<RatePair> pairs;
  for (std::uint32_t in : rates) {
    for (std::uint32_t out : rates) {
      pairs.push_back({in, out});
    }
  }
  // Small rates are used as factors directly: odd L and M, and L = 2 from a
  // rate of 1, whose design comes out as NaN taps.
  for (RatePair odd : {RatePair{3, 5}, RatePair{5, 3}, RatePair{7, 19}, RatePair{19, 2},
                       RatePair{13, 13}, RatePair{1, 2}}) {
    pairs.push_back(odd);
  }
  return pairs;
}

std::string RateName(const ::testing::TestParamInfo<RatePair>& info) {
  return std::to_string(info.param.input) + "to" + std::to_string(info.param.output);
}

class FusedPass : public ::testing::TestWithParam<RatePair> {};

TEST_P(FusedPass, GivesTheStagewiseBitsBlockByBlockAcrossASetFormat) {
  const RatePair rates = GetParam();
  const std::vector<double> left = Signal(kFrames, 1);
  const std::vector<double> right = Signal(kFrames, 2);
  for (std::uint16_t channels : {1, 2}) {
    for (const Schedule& schedule : Schedules()) {
      SCOPED_TRACE(std::string(schedule.name) + ", channels " + std::to_string(channels));
      Resampler fused;
      fused.FindRatio(static_cast<std::int32_t>(rates.output),
                      static_cast<std::int32_t>(rates.input));
      const WAVEFORMATEX format = Pcm(rates.input, channels);
      fused.SetFormat(&format);
      StagewiseResampler plain(rates.input, rates.output, channels);

      std::size_t at = 0;
      for (std::size_t b = 0; b < schedule.blocks.size(); ++b) {
        // The second SetFormat comes at block size / 2: before the only block for "whole", at
        // block 128 for one frame each, and at block 7 for the odd splits.
        if (b == schedule.blocks.size() / 2) {
          fused.SetFormat(&format);
          plain.SetFormat();
        }
        const std::uint32_t n = schedule.blocks[b];
        // fused.Resample puts its output in place of the block's count and arrays, so each call
        // gets its own copy of the input slice.
        OwnedSampleBlock block;
        block.count = n;
        block.left = std::make_unique<double[]>(n);
        std::memcpy(block.left.get(), left.data() + at, n * sizeof(double));
        if (channels == 2) {
          block.right = std::make_unique<double[]>(n);
          std::memcpy(block.right.get(), right.data() + at, n * sizeof(double));
        }
        // The stagewise pass reads the originals at the same offset, so both passes see the same
        // samples.
        const Block expected =
            plain.Resample(left.data() + at, channels == 2 ? right.data() + at : nullptr, n);
        at += n;

        ASSERT_EQ(fused.Resample(&block), 1);
        ASSERT_EQ(block.count, expected.count) << "block " << b;
        // The decimation phase must match after every block, including across the mid-stream
        // SetFormat, which the stagewise side does not reset.
        ASSERT_EQ(fused.phase(), plain.phase()) << "block " << b;
        ASSERT_TRUE(SameBits(expected.left, block.left.get(), block.count)) << "block " << b;
        // The fused pass must leave the right array empty for mono and keep it for stereo.
        ASSERT_EQ(block.right != nullptr, channels == 2);
        if (channels == 2) {
          ASSERT_TRUE(SameBits(expected.right, block.right.get(), block.count)) << "block " << b;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllRates, FusedPass, ::testing::ValuesIn(RatePairs()), RateName);

// A status that an earlier report left behind stops nspdbIir before it
// filters anything; the resampler then gives what the stages give, reports
// included.
class FusedPassUnderAFailedStatus : public test::RaiseRecorder {};

// The status raised at 435 stays set through both the stagewise and the fused run, until
// ClearStatus. The fused pass must then give the same samples and phase as the stages, and the
// same sequence of reports by status, function and line.
TEST_F(FusedPassUnderAFailedStatus, LeavesTheBlockToTheStagesAndTheirReports) {
  const std::vector<double> left = Signal(100, 3);
  const std::vector<double> right = Signal(100, 4);
  // Up-sampling into new arrays, and down-sampling over the block's own.
  for (RatePair rates : {RatePair{44100, 48000}, RatePair{48000, 8000}}) {
    SCOPED_TRACE(std::to_string(rates.input) + " to " + std::to_string(rates.output));
    Resampler fused;
    fused.FindRatio(static_cast<std::int32_t>(rates.output),
                    static_cast<std::int32_t>(rates.input));
    const WAVEFORMATEX format = Pcm(rates.input, 2);
    fused.SetFormat(&format);
    StagewiseResampler plain(rates.input, rates.output, 2);

    nspRaise(kNspStsBadArg, "test", "left behind", "test", 0);
    // Drops the report of the raise itself, so that only the stages' reports are compared.
    raised().clear();
    const Block expected = plain.Resample(left.data(), right.data(), 100);
    const std::vector<test::RaisedError> expectedReports = raised();
    raised().clear();

    OwnedSampleBlock block;
    block.count = 100;
    block.left = std::make_unique<double[]>(100);
    block.right = std::make_unique<double[]>(100);
    std::memcpy(block.left.get(), left.data(), 100 * sizeof(double));
    std::memcpy(block.right.get(), right.data(), 100 * sizeof(double));
    fused.Resample(&block);
    // Clearing here keeps the status from the next rate pair's raise, and from other tests.
    ClearStatus();

    ASSERT_EQ(block.count, expected.count);
    EXPECT_EQ(fused.phase(), plain.phase());
    EXPECT_TRUE(SameBits(expected.left, block.left.get(), block.count));
    EXPECT_TRUE(SameBits(expected.right, block.right.get(), block.count));
    ASSERT_EQ(raised().size(), expectedReports.size());
    // The stages must report at least once under the failed status, or the report comparison above
    // would prove nothing.
    ASSERT_FALSE(raised().empty());
    for (std::size_t i = 0; i < raised().size(); ++i) {
      EXPECT_EQ(raised()[i].status, expectedReports[i].status);
      EXPECT_EQ(raised()[i].function, expectedReports[i].function);
      EXPECT_EQ(raised()[i].line, expectedReports[i].line);
    }
  }
}

struct ConverterCase {
  std::uint32_t input;
  std::uint32_t output;
  std::uint16_t inputChannels;
  std::uint16_t outputChannels;
};

class ConverterOverFusedPass : public ::testing::TestWithParam<ConverterCase> {};

// The whole converter, block by block: the PCM that the stagewise doubles
// give after the converter's channel mapping, when the factors alone set
// the rate.
TEST_P(ConverterOverFusedPass, WritesThePcmOfTheStagewiseDoubles) {
  const ConverterCase& c = GetParam();
  std::vector<double> left = Signal(kFrames, 5);
  std::vector<double> right = Signal(kFrames, 6);
  const WAVEFORMATEX in = Pcm(c.input, c.inputChannels);
  const WAVEFORMATEX out = Pcm(c.output, c.outputChannels);
  FormatConverterPtr converter = MakeFormatConverter(ConverterOptions{false});
  std::uint32_t outputBytes = 0;
  ASSERT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &outputBytes), S_OK);
  std::vector<std::uint8_t> pcm(outputBytes);
  std::vector<std::uint8_t> expectedPcm(outputBytes);
  StagewiseResampler plain(c.input, c.output, c.inputChannels);

  std::size_t at = 0;
  // Block sizes add up to the 257 frames of the signal; the zero-frame block of the odd splits is
  // left out.
  for (std::uint32_t n : {1u, 2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 59u}) {
    // A null right pointer marks mono input for both the converter and the stagewise pass.
    double* r = c.inputChannels == 2 ? right.data() + at : nullptr;
    std::uint32_t written = 0;
    ASSERT_EQ(converter->ConvertSamples(SampleBlock{n, left.data() + at, r}, pcm.data(),
                                        outputBytes, &written),
              S_OK);
    Block expected = plain.Resample(left.data() + at, r, n);
    at += n;
    if (c.inputChannels == 2 && c.outputChannels == 1) {
      for (std::uint32_t i = 0; i < expected.count; ++i) {
        // Stereo to mono is expected as the mean of the two channels, per frame.
        expected.left[i] = (expected.right[i] + expected.left[i]) * 0.5;
      }
    } else if (c.inputChannels == 1 && c.outputChannels == 2) {
      // Mono to stereo is expected as the one channel copied to both sides.
      expected.right = expected.left;
    }
    SamplesToPcm(SampleBlock{expected.count, expected.left.data(), expected.right.data()}, out,
                 expectedPcm.data());
    // The converter must write whole frames only: the stagewise frame count times the output's
    // bytes per frame.
    ASSERT_EQ(written, expected.count * out.nBlockAlign);
    ASSERT_EQ(std::memcmp(pcm.data(), expectedPcm.data(), written), 0) << "block of " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommonRates, ConverterOverFusedPass,
    ::testing::Values(ConverterCase{44100, 48000, 2, 2}, ConverterCase{48000, 44100, 2, 1},
                      ConverterCase{11025, 48000, 1, 2}, ConverterCase{8000, 44100, 1, 1},
                      ConverterCase{44100, 22050, 2, 2}, ConverterCase{22050, 44100, 2, 1}));

}  // namespace
}  // namespace zel5
