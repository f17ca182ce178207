/*
 * Turns a signal name from the command line into a SignalChoice and builds one generator per
 * channel from it. ParseSignalChoice checks the plain names first, then the "sine:" and "sweep:"
 * prefixes, and parses each frequency as a decimal from 0 to the Nyquist limit. Any other text
 * throws an error naming where it came from. MakeGenerator maps each kind onto its generator and
 * offsets the noise seed by the channel index, so noise differs per channel while every other kind
 * depends only on the choice and the rate.
 */
#include "signals/signal_choice.h"

#include <array>
#include <stdexcept>
#include <string>

#include "common/number_text.h"
#include "signals/chord_generator.h"
#include "signals/click_generator.h"
#include "signals/melody_generator.h"
#include "signals/noise_generator.h"
#include "signals/sine_generator.h"
#include "signals/sweep_generator.h"

namespace zel5::signals {
namespace {

// Base seed: channel 0 gets this value, channel 1 gets one more.
constexpr std::uint64_t kNoiseSeed = 5489;
// A major: A4 and the equal-tempered major third and fifth above it.
constexpr std::array<double, 3> kChord = {440.0, 554.3652619537442, 659.2551138257398};
constexpr const char* kSine = "sine:";
constexpr const char* kSweep = "sweep:";

// The error label carries the whole choice, e.g. "the frequency in --signal sine:abc", and
// ParseDecimal bounds the value to 0 through nyquist.
double Frequency(const std::string& text, const std::string& choice, const std::string& what,
                 double nyquist) {
  return tools::ParseDecimal(text, "the frequency in " + what + " " + choice, 0.0, nyquist);
}

}  // namespace

// Only the prefix is tested, so "sine:" with nothing after it passes here and throws later in
// ParseSignalChoice.
bool NamesSignal(const std::string& text) {
  return text == "noise" || text == "chord" || text == "melody" || text == "click" ||
         text.starts_with(kSine) || text.starts_with(kSweep);
}

SignalChoice ParseSignalChoice(const std::string& text, double nyquist, const std::string& what) {
  if (text == "noise") {
    return SignalChoice{SignalKind::kNoise, 0.0, 0.0};
  }
  if (text == "chord") {
    return SignalChoice{SignalKind::kChord, 0.0, 0.0};
  }
  if (text == "melody") {
    return SignalChoice{SignalKind::kMelody, 0.0, 0.0};
  }
  if (text == "click") {
    // Below this rate the burst's tone would fold over.
    if (2.0 * nyquist < ClickGenerator::kLowestRate) {
      throw std::runtime_error(what + " click needs a rate of at least " +
                               std::to_string(ClickGenerator::kLowestRate) + " Hz");
    }
    return SignalChoice{SignalKind::kClick, 0.0, 0.0};
  }
  const std::string sine = kSine;
  // "sine:440" parses "440" and stores it as both from and to.
  if (text.starts_with(sine)) {
    const double frequency = Frequency(text.substr(sine.size()), text, what, nyquist);
    return SignalChoice{SignalKind::kSine, frequency, frequency};
  }
  const std::string sweep = kSweep;
  // The search starts after the prefix, so "sweep:100-2000" splits into "100" and "2000"; with no
  // dash the text falls through to the error below.
  const std::size_t dash = text.find('-', sweep.size());
  if (text.starts_with(sweep) && dash != std::string::npos) {
    return SignalChoice{
        SignalKind::kSweep,
        Frequency(text.substr(sweep.size(), dash - sweep.size()), text, what, nyquist),
        Frequency(text.substr(dash + 1), text, what, nyquist)};
  }
  // Reached for unknown names and for a sweep without a dash.
  throw std::runtime_error(
      what + " must be sine:FREQ, sweep:F1-F2, noise, chord, melody or click, not '" + text + "'");
}

std::unique_ptr<SignalGenerator> MakeGenerator(const SignalChoice& choice, std::uint32_t rate,
                                               std::uint64_t frames, std::uint32_t channel) {
  switch (choice.kind) {
    case SignalKind::kSweep:
      return std::make_unique<SweepGenerator>(choice.from, choice.to, rate, frames);
    case SignalKind::kNoise:
      return std::make_unique<NoiseGenerator>(kNoiseSeed + channel);
    case SignalKind::kChord:
      return std::make_unique<ChordGenerator>(kChord, rate);
    case SignalKind::kMelody:
      return std::make_unique<MelodyGenerator>(rate);
    case SignalKind::kClick:
      return std::make_unique<ClickGenerator>(rate);
    // Breaks out of the switch so that sine is built below; only a sweep uses frames.
    case SignalKind::kSine:
      break;
  }
  return std::make_unique<SineGenerator>(choice.from, rate);
}

}  // namespace zel5::signals
