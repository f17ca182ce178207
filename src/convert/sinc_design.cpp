#include "convert/sinc_design.h"

#include <array>
#include <cmath>

namespace zel5 {
namespace {

constexpr double kPi = 3.141592653589793;

// Taylor series on |y| <= pi/4, where the last term left out is below
// 2^-60 of the result.
double SinNearZero(double y) {
  const double y2 = y * y;
  double sum = 1.0 / 355687428096000.0;  // 1/17!
  sum = sum * -y2 + 1.0 / 1307674368000.0;
  sum = sum * -y2 + 1.0 / 6227020800.0;
  sum = sum * -y2 + 1.0 / 39916800.0;
  sum = sum * -y2 + 1.0 / 362880.0;
  sum = sum * -y2 + 1.0 / 5040.0;
  sum = sum * -y2 + 1.0 / 120.0;
  sum = sum * -y2 + 1.0 / 6.0;
  return y - y * y2 * sum;
}

double CosNearZero(double y) {
  const double y2 = y * y;
  double sum = 1.0 / 6402373705728000.0;  // 1/18!
  sum = sum * -y2 + 1.0 / 20922789888000.0;
  sum = sum * -y2 + 1.0 / 87178291200.0;
  sum = sum * -y2 + 1.0 / 479001600.0;
  sum = sum * -y2 + 1.0 / 3628800.0;
  sum = sum * -y2 + 1.0 / 40320.0;
  sum = sum * -y2 + 1.0 / 720.0;
  sum = sum * -y2 + 1.0 / 24.0;
  sum = sum * -y2 + 0.5;
  return 1.0 - y2 * sum;
}

// 1 / k^2, so that the series multiplies where it would divide: a division
// takes several times as long, and the window is evaluated tens of
// thousands of times per design. Correctly rounded here as at run time.
constexpr int kBesselTerms = 500;
constexpr std::array<double, kBesselTerms> kInverseSquares = [] {
  std::array<double, kBesselTerms> inverse{};
  for (int k = 1; k < kBesselTerms; ++k) {
    inverse[k] = 1.0 / (static_cast<double>(k) * static_cast<double>(k));
  }
  return inverse;
}();

}  // namespace

double SinPi(double x) {
  // x = n + r with n whole and 0 <= r < 1, both exact: sin(pi x) is
  // (-1)^n sin(pi r), and sin(pi r) is symmetric about r = 1/2.
  const double n = std::floor(x);
  const double r = x - n;
  const bool odd = n / 2.0 != std::floor(n / 2.0);
  const double s = r <= 0.5 ? r : 1.0 - r;
  const double value = s <= 0.25 ? SinNearZero(kPi * s) : CosNearZero(kPi * (0.5 - s));
  return odd ? -value : value;
}

double BesselI0(double x) {
  // The power series sum of ((x/2)^k / k!)^2: all its terms are positive,
  // so it is stable, and it ends once a term no longer changes the sum.
  const double quarterSquare = x * x / 4.0;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < kBesselTerms; ++k) {
    term *= quarterSquare * kInverseSquares[k];
    const double next = sum + term;
    if (next == sum) {
      break;
    }
    sum = next;
  }
  return sum;
}

SincPrototype::SincPrototype(double cutoff, double halfWidth, double kaiserBeta)
    : cutoff_(cutoff),
      halfWidth_(halfWidth),
      beta_(kaiserBeta),
      windowScale_(1.0 / BesselI0(kaiserBeta)) {}

double SincPrototype::operator()(double t) const {
  if (!(std::fabs(t) < halfWidth_)) {
    return 0.0;
  }
  const double ideal = t == 0.0 ? 2.0 * cutoff_ : SinPi(2.0 * cutoff_ * t) / (kPi * t);
  const double place = t / halfWidth_;
  return ideal * BesselI0(beta_ * std::sqrt(1.0 - place * place)) * windowScale_;
}

}  // namespace zel5
