#include "convert/design_tangent.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "convert/resampler.h"
#include "support/pcm_format.h"

namespace zel5 {
namespace {

using test::Pcm;

constexpr double kPi = 3.141592653589793;

std::uint64_t Bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

struct TangentCase {
  double x;
  double glibc;  // std::tan(x) from glibc 2.36
};

class DesignTangentValues : public ::testing::TestWithParam<TangentCase> {};

TEST_P(DesignTangentValues, GiveTheGlibcBits) {
  const TangentCase& c = GetParam();
  EXPECT_EQ(Bits(DesignTangent(c.x)), Bits(c.glibc)) << std::hexfloat << c.x;
}

INSTANTIATE_TEST_SUITE_P(StageArguments, DesignTangentValues,
                         ::testing::Values(
                             // 44100 -> 96000, all three stages
                             TangentCase{0x1.4b38c21d3563cp-5, 0x1.4b66fe810b155p-5},
                             TangentCase{0x1.6c5808b9baba8p-5, 0x1.6c9595202e44fp-5},
                             TangentCase{0x1.90c73ccc4d66dp-5, 0x1.91192c0e05788p-5},
                             // 44100 -> 48000, 48000 -> 44100, 96000 -> 8000: first stages
                             TangentCase{0x1.fea22b425cf9cp-4, 0x1.00a5cf764a5e6p-3},
                             TangentCase{0x1.fe9fcace94857p-4, 0x1.00a49a7559f69p-3},
                             TangentCase{0x1.fe9031d6c10a2p-4, 0x1.009caea04dc35p-3},
                             // 22050 -> 44100, both stages; 8000 -> 48000, last stage
                             TangentCase{0x1.7ef9a071c5bb5p-1, 0x1.db110b0816534p-1},
                             TangentCase{0x1.a545ca16bfe7bp-1, 0x1.13e7029227d49p+0},
                             TangentCase{0x1.34e5ecd2585ccp-2, 0x1.3e9f35ce9cc5fp-2}));

INSTANTIATE_TEST_SUITE_P(
    EdgesOfTheRange, DesignTangentValues,
    ::testing::Values(
        TangentCase{0.0, 0.0},                                    // a cutoff truncated to 0 Hz
        TangentCase{0x1.49f2a1dc1c91ap-6, 0x1.49fe0d81ad563p-6},  // lowest of random rate pairs
        TangentCase{0x1.7ef9a071c5bb6p+0, 0x1.ab02a49fd0a8fp+3},  // 1 / 2.1 of the rate
        TangentCase{1.5, 0x1.c33ed50b88777p+3}));

// Near ties, where only a sum accurate far past 53 bits rounds the right
// way: the first six come within 5e-5 ulp of halfway, the rest are among
// Lefevre's worst cases for tan, 43 or more bits past halfway alike.
INSTANTIATE_TEST_SUITE_P(NearlyTies, DesignTangentValues,
                         ::testing::Values(TangentCase{0x1.85f76c8b4ec1ep-2, 0x1.99fb01a3d1a5ep-2},
                                           TangentCase{0x1.72b7a36c454acp-1, 0x1.c4bf4ad72a471p-1},
                                           TangentCase{0x1.978380d155a1bp-2, 0x1.ae7bad7e4b1dcp-2},
                                           TangentCase{0x1.10cbede3af5cap-2, 0x1.1770505c04830p-2},
                                           TangentCase{0x1.3fb6decf04691p+0, 0x1.7fcb0f0740866p+1},
                                           TangentCase{0x1.0c41ab2c93d5cp+0, 0x1.bc1a02e87de7dp+0},
                                           TangentCase{0x1.2933b453b27p-6, 0x1.293c0cf71c571p-6},
                                           TangentCase{0x1.0917758c3fabdp-4, 0x1.09765eafade9bp-4},
                                           TangentCase{0x1.0070ebbf6ca19p-3, 0x1.01ca2fea89dabp-3},
                                           TangentCase{0x1.3759625b0fb96p-2, 0x1.414feea698c2ap-2},
                                           TangentCase{0x1.157bd8e7443e1p-1, 0x1.34462693b5508p-1},
                                           TangentCase{0x1.0236b1f944f23p+0,
                                                       0x1.96620c00126f8p+0}));

struct RoundedCase {
  double x;
  double nearest;  // tan(x) to the nearest double, from 400-bit arithmetic
};

class DesignTangentRounding : public ::testing::TestWithParam<RoundedCase> {};

TEST_P(DesignTangentRounding, GivesTheNearestDouble) {
  const RoundedCase& c = GetParam();
  EXPECT_EQ(Bits(DesignTangent(c.x)), Bits(c.nearest)) << std::hexfloat << c.x;
}

// Worst cases that glibc 2.36 rounds to the farther neighbour: here the
// design departs from glibc's std::tan.
INSTANTIATE_TEST_SUITE_P(WhereGlibcIsOneUlpOff, DesignTangentRounding,
                         ::testing::Values(RoundedCase{0x1.079f90c2a9323p-6, 0x1.07a563e3a38e1p-6},
                                           RoundedCase{0x1.09ac2e861df5ep-4, 0x1.0a0bb7ef1d9b7p-4},
                                           RoundedCase{0x1.04e8d3351c05cp-3, 0x1.0654896383e86p-3},
                                           RoundedCase{0x1.3a20addcadf74p-2, 0x1.445ded9b4c063p-2},
                                           RoundedCase{0x1.47d69c5e19536p-1, 0x1.7d73dc7b7f41bp-1},
                                           RoundedCase{0x1.0ba3ffadac42cp+0,
                                                       0x1.b9a47878b089dp+0}));

#if defined(__GLIBC__)

TEST(DesignTangentAgainstGlibc, AgreesOnEveryStageOfTheCommonRatePairs) {
  constexpr std::uint32_t kRates[] = {8000,  11025, 16000, 22050, 24000,  32000,
                                      44100, 48000, 88200, 96000, 176400, 192000};
  int arguments = 0;
  for (std::uint32_t in : kRates) {
    for (std::uint32_t out : kRates) {
      if (in == out) {
        continue;
      }
      Resampler resampler;
      resampler.FindRatio(static_cast<std::int32_t>(out), static_cast<std::int32_t>(in));
      const WAVEFORMATEX format = Pcm(in, 2);
      resampler.SetFormat(&format);
      const double fs = static_cast<double>(resampler.upFactor()) * static_cast<double>(in);
      for (std::uint32_t s = 0; s < resampler.stageCount(); ++s) {
        const double x = kPi * static_cast<double>(resampler.stage(s).cutoff()) / fs;
        EXPECT_EQ(Bits(DesignTangent(x)), Bits(std::tan(x)))
            << in << " -> " << out << " stage " << s << " x " << std::hexfloat << x;
        ++arguments;
      }
    }
  }
  EXPECT_EQ(arguments, 315) << "132 pairs of one to three stages";
}

// glibc's tan is not correctly rounded: about 1 argument in 400 of this
// range comes out on the far side of a near tie (in 300-bit arithmetic all
// such arguments of a million were glibc's misses). Any other difference, or
// many more, is a fault here.
TEST(DesignTangentAgainstGlibc, DiffersOnlyByOneUlpAndRarely) {
  constexpr int kCount = 2'000'000;
  std::mt19937_64 random(20261211);
  std::uniform_real_distribution<double> argument(0.0, 1.5);
  int differing = 0;
  for (int i = 0; i < kCount; ++i) {
    const double x = argument(random);
    const std::uint64_t ours = Bits(DesignTangent(x));
    const std::uint64_t theirs = Bits(std::tan(x));
    if (ours != theirs) {
      ++differing;
      ASSERT_TRUE(ours + 1 == theirs || theirs + 1 == ours) << std::hexfloat << x;
    }
  }
  ::testing::Test::RecordProperty("differing", differing);
  EXPECT_LT(differing, kCount / 200) << differing << " of " << kCount;
}

#endif

}  // namespace
}  // namespace zel5
