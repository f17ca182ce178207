/*
 * Checks the helpers the sinc filter design uses. SinPi is compared with the long-double library
 * sine over about ±156 turns and must be exact at whole and half turns. BesselI0 must match
 * reference values within a relative 1e-14. SincPrototype must have its centre value, zero support
 * beyond ±10, symmetry, zero crossings and unit sum.
 */
#include "convert/sinc_design.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zel5 {
namespace {

TEST(SinPi, AgreesWithTheLibraryToAFewUlpsOverManyTurns) {
  for (int i = -40000; i <= 40000; ++i) {
    // Steps of 1/256 plus i x 1e-7, so x falls both on and off the binary grid, up to about
    // ±156.25 turns.
    const double x = i * 0.00390625 + i * 1e-7;
    const double expected =
        static_cast<double>(std::sin(3.14159265358979323846L * static_cast<long double>(x)));
    EXPECT_NEAR(SinPi(x), expected, 4e-16 + std::fabs(expected) * 4e-16) << x;
  }
}

TEST(SinPi, IsExactAtWholeAndHalfTurns) {
  const struct {
    double x;
    double value;
  } cases[] = {{0.0, 0.0},  {1.0, 0.0},   {-3.0, 0.0}, {0.5, 1.0},
               {1.5, -1.0}, {-0.5, -1.0}, {2.5, 1.0},  {76.5, 1.0}};
  for (const auto& c : cases) {
    // Only magnitudes are compared at whole turns, so the sign of a zero result is not checked.
    EXPECT_EQ(std::fabs(SinPi(c.x)), std::fabs(c.value)) << c.x;
    if (c.value != 0.0) {
      EXPECT_EQ(SinPi(c.x), c.value) << c.x;
    }
  }
}

TEST(BesselI0, MatchesKnownValues) {
  const struct {
    double x;
    double value;
  } cases[] = {{0.0, 1.0},
               {1.0, 1.2660658777520084},
               {5.0, 27.239871823604446},
               {11.7, 14220.710865303967},
               {20.0, 43558282.559553534},
               {40.0, 1.48947747934199e16}};
  for (const auto& c : cases) {
    EXPECT_NEAR(BesselI0(c.x), c.value, c.value * 1e-14) << c.x;
  }
}

TEST(SincPrototype, IsTheWindowedIdealLowPass) {
  const SincPrototype prototype(0.25, 10.0, 8.0);
  // The centre value 0.5 is twice the 0.25 cutoff, and samples at ±10 and beyond are zero.
  EXPECT_EQ(prototype(0.0), 0.5);
  EXPECT_EQ(prototype(10.0), 0.0);
  EXPECT_EQ(prototype(-12.5), 0.0);
  EXPECT_EQ(prototype(3.25), prototype(-3.25));
  // At a cutoff of a quarter of the rate the sinc crosses zero at every
  // second frame.
  EXPECT_NEAR(prototype(2.0), 0.0, 1e-17);
  double sum = 0.0;
  for (int t = -9; t <= 9; ++t) {
    sum += prototype(t + 0.3);
  }
  // The taps at unit spacing from any offset sum to about 1, the filter's gain at zero frequency.
  EXPECT_NEAR(sum, 1.0, 1e-3);
}

}  // namespace
}  // namespace zel5
