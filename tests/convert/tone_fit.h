// Measures a tone: the sine of a known frequency that fits the samples best
// (least squares, with an offset), and what is left once it is taken away.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace zel5::test {

struct ToneFit {
  double amplitude;
  // Everything but the fitted sine and offset (distortion, noise, images,
  // aliases), as a level below the sine's in dB: THD+N.
  double residualDb;
};

// cyclesPerSample: the tone's frequency over the samples' rate.
inline ToneFit FitTone(const std::vector<double>& samples, double cyclesPerSample) {
  constexpr double kTwoPi = 6.283185307179586;
  // Normal equations of x ~ a sin + b cos + c.
  double m[3][4] = {};
  const std::size_t n = samples.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = kTwoPi * cyclesPerSample * static_cast<double>(i);
    const double basis[3] = {std::sin(angle), std::cos(angle), 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        m[r][c] += basis[r] * basis[c];
      }
      m[r][3] += basis[r] * samples[i];
    }
  }
  for (int p = 0; p < 3; ++p) {
    for (int r = p + 1; r < 3; ++r) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 4; ++c) {
        m[r][c] -= f * m[p][c];
      }
    }
  }
  double coefficient[3];
  for (int r = 2; r >= 0; --r) {
    double sum = m[r][3];
    for (int c = r + 1; c < 3; ++c) {
      sum -= m[r][c] * coefficient[c];
    }
    coefficient[r] = sum / m[r][r];
  }
  double residual = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = kTwoPi * cyclesPerSample * static_cast<double>(i);
    const double e = samples[i] - (coefficient[0] * std::sin(angle) +
                                   coefficient[1] * std::cos(angle) + coefficient[2]);
    residual += e * e;
  }
  const double amplitude = std::hypot(coefficient[0], coefficient[1]);
  const double tonePower = amplitude * amplitude / 2.0 * static_cast<double>(n);
  return {amplitude, 10.0 * std::log10(residual / tonePower)};
}

// A sine of this many samples.
inline std::vector<double> Tone(std::size_t n, double cyclesPerSample, double amplitude) {
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> samples(n);
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = amplitude * std::sin(kTwoPi * cyclesPerSample * static_cast<double>(i));
  }
  return samples;
}

// The level of a in dB relative to b.
inline double DbOf(double a, double b) {
  return 20.0 * std::log10(a / b);
}

}  // namespace zel5::test
