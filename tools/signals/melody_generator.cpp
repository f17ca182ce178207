/*
 * Builds a fixed phrase of sine notes once, at construction, and then plays it one sample per call
 * to Next, starting again at the first note after the last. The constructor turns each note's
 * pitch into cycles per sample and its length in beats into a frame count at the given rate. Next
 * keeps only two pieces of state between calls: the index of the current note and the sample
 * position inside it. It shapes every note with a linear ramp at both ends.
 */
#include "signals/melody_generator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "signals/cycle_phase.h"

namespace zel5::signals {
namespace {

// A pitch and a length in beats; the constructor turns each Step into a Note in frames at the
// output rate.
struct Step {
  double frequency;  // equal-tempered, A4 = 440 Hz
  double beats;
};

constexpr double kC4 = 261.6255653005986;
constexpr double kD4 = 293.6647679174076;
constexpr double kE4 = 329.6275569128699;
constexpr double kF4 = 349.2282314330039;
constexpr double kG4 = 391.99543598174927;
constexpr double kA4 = 440.0;
constexpr double kB4 = 493.8833012561241;
constexpr double kC5 = 523.2511306011972;

// Up the C major triad, a turn through the sixth, and home again: four
// seconds at the tempo below.
constexpr std::array<Step, 14> kPhrase = {{{kC4, 1},
                                           {kE4, 1},
                                           {kG4, 1},
                                           {kC5, 1},
                                           {kB4, 1},
                                           {kG4, 1},
                                           {kA4, 2},
                                           {kF4, 1},
                                           {kA4, 1},
                                           {kG4, 1},
                                           {kE4, 1},
                                           {kD4, 1},
                                           {kE4, 1},
                                           {kC4, 2}}};
// At 48000 Hz one beat is 12000 frames, and a two-beat note is 24000 frames.
constexpr double kSecondsPerBeat = 0.25;
// At 48000 Hz the fade is 480 frames; at very low rates AtLeastOneFrame keeps it at 1 or more.
constexpr double kFadeSeconds = 0.01;

// Rounds to the nearest frame and never returns 0, so dividing by fadeFrames_ is defined and every
// note has at least one sample; e.g. 0.004 s at 100 Hz is 0.4, which rounds to 0 and becomes 1.
std::uint64_t AtLeastOneFrame(double seconds, double rate) {
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(seconds * rate)));
}

}  // namespace

// Dividing frequency by rate gives cycles per sample, e.g. 440 / 48000 ≈ 0.00917, so a sample's
// phase is just that times its index.
MelodyGenerator::MelodyGenerator(double rate) : fadeFrames_(AtLeastOneFrame(kFadeSeconds, rate)) {
  notes_.reserve(kPhrase.size());
  for (const Step& step : kPhrase) {
    notes_.push_back(
        Note{step.frequency / rate, AtLeastOneFrame(step.beats * kSecondsPerBeat, rate)});
  }
}

double MelodyGenerator::Next() {
  const Note& note = notes_[note_];
  // A linear ramp at both ends: 0 at the note's first sample, 1 after the
  // fade, back towards 0 at its last.
  const std::uint64_t fromEnd = note.frames - inNote_;
  // With fadeFrames_ 480 and a 12000-frame note, sample 0 gives 0, sample 240 gives 0.5 and sample
  // 11999 (fromEnd 1) gives 0; a note shorter than two fades never reaches 1. fromEnd is at least
  // 1 because inNote_ stays below note.frames.
  const double envelope =
      std::min({1.0, static_cast<double>(inNote_) / static_cast<double>(fadeFrames_),
                static_cast<double>(fromEnd - 1) / static_cast<double>(fadeFrames_)});
  // The phase counts from the note's own first sample, so every note starts at phase 0.
  const double value = envelope * SinOfCycles(note.cyclesPerSample * static_cast<double>(inNote_));
  // Advances only after the value is computed; the modulo wraps the last note back to the first.
  if (++inNote_ == note.frames) {
    inNote_ = 0;
    note_ = (note_ + 1) % notes_.size();
  }
  return value;
}

}  // namespace zel5::signals
