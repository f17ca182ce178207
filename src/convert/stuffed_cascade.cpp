#include "convert/stuffed_cascade.h"

#include <bit>
#include <limits>

#include "convert/channel_pair.h"
#include "iir/nsp_error.h"

namespace zel5 {
namespace {

// One channel: each value is a lone double.
struct OneChannel {
  using Value = double;
  static constexpr bool kTwo = false;
  static Value Gather(double left, double) { return left; }
  static void Scatter(Value v, double* left, double*) { *left = v; }
};

// Two channels in the two lanes of one value.
struct TwoChannels {
  using Value = ChannelPair;
  static constexpr bool kTwo = true;
  static Value Gather(double left, double right) { return PairOf(left, right); }
  static void Scatter(Value v, double* left, double* right) {
    StoreLeft(v, left);
    StoreRight(v, right);
  }
};

// A stuffed zero as stage input: its products are known beforehand.
struct StuffedZero {};

// One order-2 stage in the kernel's terms: y = b0 x + d0 and the delay
// values d0, d1. The stages' design makes b2 the same double as b0, so
// b2 x is b0 x and is formed once. zb0 and zb1 hold b0 and b1 times +0.0,
// the products that a stuffed zero gives (+0.0 for the designed taps, but
// taken as computed), and zb01 their sum, as a pair of stuffed zeros gives.
template <class V>
struct Section {
  V b0, b1, a1, a2;
  V zb0, zb1, zb01;
  V d0, d1;
};

template <class V>
inline V Product(V coefficient, V, V x) {
  return coefficient * x;
}
template <class V>
inline V Product(V, V coefficientTimesZero, StuffedZero) {
  return coefficientTimesZero;
}

template <class V, class X0, class X1>
inline V SumOfProducts(const Section<V>& s, X0 x0, X1 x1) {
  return Product(s.b1, s.zb1, x0) + Product(s.b0, s.zb0, x1);
}
template <class V>
inline V SumOfProducts(const Section<V>& s, StuffedZero, StuffedZero) {
  return s.zb01;
}

// The kernel's pair step on two samples, with its grouping of every sum.
template <class V, class X0, class X1>
inline void PairStep(Section<V>& s, X0 x0, X1 x1, V& y0, V& y1) {
  const V b0x0 = Product(s.b0, s.zb0, x0);
  const V b0x1 = Product(s.b0, s.zb0, x1);
  y0 = b0x0 + s.d0;
  y1 = (SumOfProducts(s, x0, x1) - s.a1 * y0) + s.d1;
  s.d0 = ((Product(s.b1, s.zb1, x1) - s.a1 * y1) + b0x0) - s.a2 * y0;
  s.d1 = b0x1 - s.a2 * y1;
}

// The kernel's single step, which ends a block of odd length.
template <class V, class X>
inline V SingleStep(Section<V>& s, X x) {
  const V b0x = Product(s.b0, s.zb0, x);
  const V y = b0x + s.d0;
  s.d0 = (Product(s.b1, s.zb1, x) - s.a1 * y) + s.d1;
  s.d1 = b0x - s.a2 * y;
  return y;
}

// Every stage over one pair: stage k + 1 takes stage k's two outputs.
template <int kStages, class V, class X0, class X1>
inline void CascadePair(Section<V> (&s)[kStages], X0 x0, X1 x1, V& y0, V& y1) {
  PairStep(s[0], x0, x1, y0, y1);
  for (int k = 1; k < kStages; ++k) {
    PairStep(s[k], y0, y1, y0, y1);
  }
}

template <int kStages, class V, class X>
inline V CascadeSingle(Section<V> (&s)[kStages], X x) {
  V y = SingleStep(s[0], x);
  for (int k = 1; k < kStages; ++k) {
    y = SingleStep(s[k], y);
  }
  return y;
}

template <class Lanes>
Section<typename Lanes::Value> LoadSection(const StageStates& stage) {
  const IirState& left = *stage.left;
  const IirState& right = Lanes::kTwo ? *stage.right : *stage.left;
  const double* lt = left.tapSt.taps;
  const double* rt = right.tapSt.taps;
  // Stored order-2 taps: b0, b1, b2 (= b0), a1, a2 (and a2 again).
  Section<typename Lanes::Value> s;
  s.b0 = Lanes::Gather(lt[0], rt[0]);
  s.b1 = Lanes::Gather(lt[1], rt[1]);
  s.a1 = Lanes::Gather(lt[3], rt[3]);
  s.a2 = Lanes::Gather(lt[4], rt[4]);
  const typename Lanes::Value zero = Lanes::Gather(0.0, 0.0);
  s.zb0 = s.b0 * zero;
  s.zb1 = s.b1 * zero;
  s.zb01 = s.zb1 + s.zb0;
  s.d0 = Lanes::Gather(left.dlySt.dlyl[0], right.dlySt.dlyl[0]);
  s.d1 = Lanes::Gather(left.dlySt.dlyl[1], right.dlySt.dlyl[1]);
  return s;
}

template <class Lanes>
void StoreDelays(const Section<typename Lanes::Value>& s, const StageStates& stage) {
  double* right0 = Lanes::kTwo ? &stage.right->dlySt.dlyl[0] : nullptr;
  double* right1 = Lanes::kTwo ? &stage.right->dlySt.dlyl[1] : nullptr;
  Lanes::Scatter(s.d0, &stage.left->dlySt.dlyl[0], right0);
  Lanes::Scatter(s.d1, &stage.left->dlySt.dlyl[1], right1);
}

template <int kStages, class Lanes>
void Run(const StuffedBlock& block, const StageStates* stages, double* keptLeft,
         double* keptRight) {
  using V = typename Lanes::Value;
  Section<V> s[kStages];
  for (int k = 0; k < kStages; ++k) {
    s[k] = LoadSection<Lanes>(stages[k]);
  }
  const double* inRight = Lanes::kTwo ? block.right : block.left;
  const V scale = Lanes::Gather(static_cast<double>(block.up), static_cast<double>(block.up));
  auto input = [&](std::uint64_t frame) {
    return scale * Lanes::Gather(block.left[frame], inRight[frame]);
  };
  std::uint64_t kept = 0;
  auto keep = [&](V y) {
    Lanes::Scatter(y, keptLeft + kept, Lanes::kTwo ? keptRight + kept : nullptr);
    ++kept;
  };

  const std::uint64_t up = block.up;
  const std::uint64_t down = block.down;
  const std::uint64_t length = static_cast<std::uint64_t>(block.frames) * up;
  const std::uint64_t pairedEnd = length & ~std::uint64_t{1};
  std::uint64_t frame = 0;
  std::uint64_t nextSample = 0;  // stuffed index of the next input frame
  std::uint64_t nextKept = block.firstKept;
  for (std::uint64_t at = 0; at < pairedEnd; at += 2) {
    V y0;
    V y1;
    if (nextSample == at) {
      const V x0 = input(frame++);
      nextSample += up;
      if (nextSample == at + 1) {
        const V x1 = input(frame++);
        nextSample += up;
        CascadePair(s, x0, x1, y0, y1);
      } else {
        CascadePair(s, x0, StuffedZero{}, y0, y1);
      }
    } else if (nextSample == at + 1) {
      const V x1 = input(frame++);
      nextSample += up;
      CascadePair(s, StuffedZero{}, x1, y0, y1);
    } else {
      CascadePair(s, StuffedZero{}, StuffedZero{}, y0, y1);
    }
    while (nextKept < at + 2) {
      keep(nextKept == at ? y0 : y1);
      nextKept += down;
    }
  }
  if (pairedEnd != length) {
    const V y =
        nextSample == pairedEnd ? CascadeSingle(s, input(frame)) : CascadeSingle(s, StuffedZero{});
    if (nextKept == pairedEnd) {
      keep(y);
    }
  }

  for (int k = 0; k < kStages; ++k) {
    StoreDelays<Lanes>(s[k], stages[k]);
  }
}

template <class Lanes>
void RunStages(const StuffedBlock& block, const StageStates* stages, std::uint32_t stageCount,
               double* keptLeft, double* keptRight) {
  switch (stageCount) {
    case 1:
      Run<1, Lanes>(block, stages, keptLeft, keptRight);
      break;
    case 2:
      Run<2, Lanes>(block, stages, keptLeft, keptRight);
      break;
    default:
      Run<3, Lanes>(block, stages, keptLeft, keptRight);
      break;
  }
}

bool IsDesignedOrder2(const IirState* state) {
  if (state == nullptr || state->initMark != kIirInitMark || state->tapSt.order != 2 ||
      state->tapSt.form != 0 || state->tapSt.taps == nullptr || state->dlySt.dlyl == nullptr) {
    return false;
  }
  const double* taps = state->tapSt.taps;
  return std::bit_cast<std::uint64_t>(taps[2]) == std::bit_cast<std::uint64_t>(taps[0]);
}

}  // namespace

bool CanFilterStuffed(const StuffedBlock& block, const StageStates* stages,
                      std::uint32_t stageCount) {
  const std::uint64_t length = static_cast<std::uint64_t>(block.frames) * block.up;
  if (nspReadStatus() != kNspStsOk || stageCount == 0 || stageCount > kLargestCascade ||
      block.up == 0 || block.down == 0 ||
      length > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  for (std::uint32_t k = 0; k < stageCount; ++k) {
    if (!IsDesignedOrder2(stages[k].left) ||
        (block.right != nullptr && !IsDesignedOrder2(stages[k].right))) {
      return false;
    }
  }
  return true;
}

void FilterStuffed(const StuffedBlock& block, const StageStates* stages, std::uint32_t stageCount,
                   double* keptLeft, double* keptRight) {
  if (block.right != nullptr) {
    RunStages<TwoChannels>(block, stages, stageCount, keptLeft, keptRight);
  } else {
    RunStages<OneChannel>(block, stages, stageCount, keptLeft, keptRight);
  }
}

}  // namespace zel5
