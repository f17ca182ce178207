// Double-double arithmetic: a value held as the unevaluated sum hi + lo of
// two doubles, |lo| <= half an ulp of hi, about 106 bits. Built from +, -, *
// and / alone (no fused multiply-add), so every system gives the same bits.
#pragma once

namespace zel5::dd {

struct Double2 {
  double hi;
  double lo;
};

// a + b exactly, for |a| >= |b| or a == 0.
inline Double2 QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, any order (Knuth).
inline Double2 TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a split into two halves of 26 bits each (Veltkamp).
inline Double2 Split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b exactly (Dekker), for products far from overflow.
inline Double2 TwoProduct(double a, double b) {
  const double p = a * b;
  const Double2 as = Split(a);
  const Double2 bs = Split(b);
  const double err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, err};
}

inline Double2 Add(Double2 a, Double2 b) {
  Double2 s = TwoSum(a.hi, b.hi);
  const Double2 t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

inline Double2 Negate(Double2 a) {
  return {-a.hi, -a.lo};
}

inline Double2 Subtract(Double2 a, Double2 b) {
  return Add(a, Negate(b));
}

inline Double2 Multiply(Double2 a, Double2 b) {
  Double2 p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

// a / b for a double b.
inline Double2 Divide(Double2 a, double b) {
  const double q1 = a.hi / b;
  const Double2 p = TwoProduct(q1, b);
  Double2 r = TwoSum(a.hi, -p.hi);
  r.lo -= p.lo;
  r.lo += a.lo;
  const double q2 = (r.hi + r.lo) / b;
  return QuickTwoSum(q1, q2);
}

// a / b rounded once to the nearest double. The second partial quotient
// carries the bits the rounding needs; the error left is near 2^-106.
inline double DivideToDouble(Double2 a, Double2 b) {
  const double q1 = a.hi / b.hi;
  const Double2 r = Subtract(a, Multiply(b, {q1, 0.0}));
  const double q2 = r.hi / b.hi;
  return q1 + q2;
}

}  // namespace zel5::dd
