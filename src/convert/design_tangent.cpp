#include "convert/design_tangent.h"

#include "convert/double_double.h"

namespace zel5 {
namespace {

using dd::Double2;

// Levels of the sine and cosine series for |y| <= 0.375: the last term left
// out is below 2^-112 of the sum.
constexpr int kSeriesLevels = 11;

Double2 Twice(Double2 a) {
  return {2.0 * a.hi, 2.0 * a.lo};
}

}  // namespace

double DesignTangent(double x) {
  // Sine and cosine of a quarter of x by their series in Horner form, then
  // two doublings. tan = sin / cos, rounded once at the end.
  const double y = 0.25 * x;
  const Double2 z = dd::TwoProduct(y, y);
  Double2 sinOverY{1.0, 0.0};
  Double2 cosine{1.0, 0.0};
  for (int k = kSeriesLevels; k >= 1; --k) {
    const double n = 2.0 * k;
    sinOverY = dd::Subtract({1.0, 0.0}, dd::Divide(dd::Multiply(z, sinOverY), n * (n + 1.0)));
    cosine = dd::Subtract({1.0, 0.0}, dd::Divide(dd::Multiply(z, cosine), (n - 1.0) * n));
  }
  Double2 sine = dd::Multiply(sinOverY, {y, 0.0});
  for (int doubling = 0; doubling < 2; ++doubling) {
    const Double2 s = Twice(dd::Multiply(sine, cosine));
    cosine = dd::Multiply(dd::Subtract(cosine, sine), dd::Add(cosine, sine));
    sine = s;
  }
  return dd::DivideToDouble(sine, cosine);
}

}  // namespace zel5
