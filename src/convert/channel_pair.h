// Two doubles side by side, the left and the right channel's or two
// neighbouring taps of one filter, so that one instruction carries the same
// operation for both. Each lane is rounded exactly as a lone double would
// be: the two channels' filters give the same bits together as they give
// one after the other, and a build without SSE2 gives the same bits too.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel5 {

#if defined(__SSE2__)

struct ChannelPair {
  __m128d lanes;
};

inline ChannelPair PairOf(double left, double right) {
  return {_mm_set_pd(right, left)};
}
inline ChannelPair operator+(ChannelPair a, ChannelPair b) {
  return {_mm_add_pd(a.lanes, b.lanes)};
}
inline ChannelPair operator-(ChannelPair a, ChannelPair b) {
  return {_mm_sub_pd(a.lanes, b.lanes)};
}
inline ChannelPair operator*(ChannelPair a, ChannelPair b) {
  return {_mm_mul_pd(a.lanes, b.lanes)};
}
// Two neighbouring doubles of one array, at any alignment.
inline ChannelPair LoadPair(const double* from) {
  return {_mm_loadu_pd(from)};
}
inline void StoreLeft(ChannelPair p, double* to) {
  _mm_storel_pd(to, p.lanes);
}
inline void StoreRight(ChannelPair p, double* to) {
  _mm_storeh_pd(to, p.lanes);
}

#else

// Without SSE2: the same operations, one lane after the other.
struct ChannelPair {
  double left;
  double right;
};

inline ChannelPair PairOf(double left, double right) {
  return {left, right};
}
inline ChannelPair operator+(ChannelPair a, ChannelPair b) {
  return {a.left + b.left, a.right + b.right};
}
inline ChannelPair operator-(ChannelPair a, ChannelPair b) {
  return {a.left - b.left, a.right - b.right};
}
inline ChannelPair operator*(ChannelPair a, ChannelPair b) {
  return {a.left * b.left, a.right * b.right};
}
inline ChannelPair LoadPair(const double* from) {
  return {from[0], from[1]};
}
inline void StoreLeft(ChannelPair p, double* to) {
  *to = p.left;
}
inline void StoreRight(ChannelPair p, double* to) {
  *to = p.right;
}

#endif

// The first lane plus the second.
inline double SumOfLanes(ChannelPair p) {
  double left = 0.0;
  double right = 0.0;
  StoreLeft(p, &left);
  StoreRight(p, &right);
  return left + right;
}

}  // namespace zel5
