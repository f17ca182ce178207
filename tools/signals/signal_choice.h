// A test signal named on a command line: which generator, at which
// frequencies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "signals/signal_generator.h"

namespace zel5::signals {

enum class SignalKind { kSine, kSweep, kNoise, kChord, kMelody, kClick };

struct SignalChoice {
  SignalKind kind = SignalKind::kSine;
  double from = 0.0;  // the sine's frequency, or where the sweep starts
  double to = 0.0;    // where the sweep ends
};

// Whether text asks for a generator at all: one of the plain names, or
// anything starting with "sine:" or "sweep:" (which may still be malformed).
bool NamesSignal(const std::string& text);

// "sine:FREQ", "sweep:F1-F2", "noise", "chord", "melody" or "click",
// frequencies in Hz from 0 to `nyquist`, and a click only where `nyquist` is
// at least half ClickGenerator::kLowestRate; throws std::runtime_error naming
// `what` (where the text came from, such as "--signal") otherwise.
SignalChoice ParseSignalChoice(const std::string& text, double nyquist, const std::string& what);

// The generator for one channel: the noise of each channel has its own
// fixed seed, the other signals are the same on every channel.
std::unique_ptr<SignalGenerator> MakeGenerator(const SignalChoice& choice, std::uint32_t rate,
                                               std::uint64_t frames, std::uint32_t channel);

}  // namespace zel5::signals
