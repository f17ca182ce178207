// The tangent of the Butterworth design, computed the same way on every
// system: std::tan differs between C libraries in the last bit.
#pragma once

namespace zel5 {

// tan(x) rounded to the nearest double for 0 <= x <= 1.5 (the design asks
// for 0 <= x < 0.48 pi), barring values closer to a tie than about 2^-98
// relative.
double DesignTangent(double x);

}  // namespace zel5
