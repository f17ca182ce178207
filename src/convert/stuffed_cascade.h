// The resampler's zero-stuffing, low-pass cascade and picking in one pass
// over a block, without the stuffed signal ever being stored. It gives the
// same doubles as stuffing the block, running each stage's nspdbIir over
// all of it in turn and keeping every down-th sample: per stage it does the
// kernel's operations in the kernel's order and pairing, and it leaves out
// only the products with a stuffed zero, whose values it knows beforehand.
#pragma once

#include <cstdint>

#include "iir/iir_state.h"

namespace zel5 {

// One block of a rate change: each of `frames` samples per channel is scaled
// by `up` and followed by up - 1 zeros; of the filtered stuffed signal the
// samples at firstKept, firstKept + down, ... below its end are kept.
struct StuffedBlock {
  std::uint32_t frames;
  const double* left;
  const double* right;  // null for one channel
  std::uint32_t up;
  std::uint32_t down;
  std::uint32_t firstKept;
};

// The two states of one stage; the right one is left alone for one channel.
struct StageStates {
  IirState* left;
  IirState* right;
};

inline constexpr std::uint32_t kLargestCascade = 3;

// True when the pass reproduces nspdbIir for these states and this block: a
// clear status, one to three stages of initialised order-2 direct-form
// states with b2 the same double as b0 (as every low-pass design has it),
// and a stuffed length that the kernel can count. Anything else goes
// through nspdbIir itself, refusals included.
bool CanFilterStuffed(const StuffedBlock& block, const StageStates* stages,
                      std::uint32_t stageCount);

// Writes the kept samples to keptLeft, and to keptRight when the block has a
// right channel, and advances every state's delay line over the whole
// stuffed block.
void FilterStuffed(const StuffedBlock& block, const StageStates* stages, std::uint32_t stageCount,
                   double* keptLeft, double* keptRight);

}  // namespace zel5
