// A short phrase of sine notes in C major, played over and over. Every note
// fades in and out over a few milliseconds, so the steps between notes make
// no clicks; the notes start at phase 0, so the phrase is the same on every
// run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "signals/signal_generator.h"

namespace zel5::signals {

class MelodyGenerator final : public SignalGenerator {
 public:
  explicit MelodyGenerator(double rate);
  double Next() override;

 private:
  struct Note {
    double cyclesPerSample;
    std::uint64_t frames;  // at least 1
  };

  std::vector<Note> notes_;
  std::uint64_t fadeFrames_;  // at least 1
  std::size_t note_ = 0;
  std::uint64_t inNote_ = 0;
};

}  // namespace zel5::signals
