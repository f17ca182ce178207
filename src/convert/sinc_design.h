// The band-limited resampler's filter: a Kaiser-windowed sinc, computed from
// +, -, *, / and sqrt alone, so every system and C runtime gives the same
// coefficients to the last bit (std::sin and std::cyl_bessel_i differ
// between C libraries).
#pragma once

#include <cstdint>

namespace zel5 {

// sin(pi x), accurate to a few ulps, for any finite x.
double SinPi(double x);

// The modified Bessel function of the first kind and order 0, for
// 0 <= x <= 50.
double BesselI0(double x);

// A low-pass prototype in continuous time t, measured in input samples: the
// ideal low-pass of the given cutoff (cycles per input sample) under a
// Kaiser window that reaches zero outside |t| < halfWidth.
class SincPrototype {
 public:
  SincPrototype(double cutoff, double halfWidth, double kaiserBeta);

  // The prototype at t; 0 for |t| >= halfWidth. Its samples at any offset
  // sum to about 1: unity gain at 0 Hz.
  double operator()(double t) const;

 private:
  double cutoff_;
  double halfWidth_;
  double beta_;
  double windowScale_;  // 1 / I0(beta)
};

}  // namespace zel5
