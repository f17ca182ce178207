// Four floats side by side: four neighbouring taps of one filter, so that
// one instruction carries the same operation for all of them. Each lane is
// rounded exactly as a lone float would be, and SumsOfLanes adds each
// quad's lanes in one fixed order, (lane 0 + lane 2) + (lane 1 + lane 3), so
// a build without SSE gives the same bits as one with it.
#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zel5 {

#if defined(__SSE__)

struct FloatQuad {
  __m128 lanes;
};

inline FloatQuad ZeroQuad() {
  return {_mm_setzero_ps()};
}
inline FloatQuad operator+(FloatQuad a, FloatQuad b) {
  return {_mm_add_ps(a.lanes, b.lanes)};
}
inline FloatQuad operator*(FloatQuad a, FloatQuad b) {
  return {_mm_mul_ps(a.lanes, b.lanes)};
}
// Four neighbouring floats of one array, at any alignment.
inline FloatQuad LoadQuad(const float* from) {
  return {_mm_loadu_ps(from)};
}
// SumOfLanes of each of four quads, in sums[0] to sums[3]: the same
// additions, made for all four at once.
inline void SumsOfLanes(FloatQuad a, FloatQuad b, FloatQuad c, FloatQuad d, float* sums) {
  _MM_TRANSPOSE4_PS(a.lanes, b.lanes, c.lanes, d.lanes);
  // Now a holds every quad's lane 0, b lane 1, c lane 2, d lane 3.
  _mm_storeu_ps(sums, _mm_add_ps(_mm_add_ps(a.lanes, c.lanes), _mm_add_ps(b.lanes, d.lanes)));
}

#else

// Without SSE: the same operations, one lane after the other.
struct FloatQuad {
  float lanes[4];
};

inline FloatQuad ZeroQuad() {
  return {{0.0f, 0.0f, 0.0f, 0.0f}};
}
inline FloatQuad operator+(FloatQuad a, FloatQuad b) {
  return {{a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1], a.lanes[2] + b.lanes[2],
           a.lanes[3] + b.lanes[3]}};
}
inline FloatQuad operator*(FloatQuad a, FloatQuad b) {
  return {{a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1], a.lanes[2] * b.lanes[2],
           a.lanes[3] * b.lanes[3]}};
}
inline FloatQuad LoadQuad(const float* from) {
  return {{from[0], from[1], from[2], from[3]}};
}
inline float SumOfLanes(FloatQuad q) {
  const float even = q.lanes[0] + q.lanes[2];
  const float odd = q.lanes[1] + q.lanes[3];
  return even + odd;
}
inline void SumsOfLanes(FloatQuad a, FloatQuad b, FloatQuad c, FloatQuad d, float* sums) {
  sums[0] = SumOfLanes(a);
  sums[1] = SumOfLanes(b);
  sums[2] = SumOfLanes(c);
  sums[3] = SumOfLanes(d);
}

#endif

}  // namespace zel5
