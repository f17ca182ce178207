/*
 * Checks a zel5-convert argument list and fills a ConvertOptions from it without opening any file.
 * Input rate and channels may be left out only when the input path is a WAV file. Output rate and
 * channels are always required, while block, stage and quality keep their defaults unless given.
 * The two name sets tell the argument splitter which options take a value and which stand alone.
 */
#include "zel5-convert/convert_options.h"

#include <stdexcept>

#include "common/file_kind.h"
#include "common/number_text.h"
#include "common/wav_format.h"

namespace zel5::tools {
namespace {

// Returns a pointer into args.options, valid as long as args lives, or nullptr when the option is
// absent.
const std::string* Find(const ArgList& args, const std::string& name) {
  const auto found = args.options.find(name);
  return found != args.options.end() ? &found->second : nullptr;
}

// An absent option throws, e.g. "--out-rate is required".
const std::string& Require(const ArgList& args, const std::string& name) {
  const std::string* value = Find(args, name);
  if (value == nullptr) {
    throw std::runtime_error(name + " is required");
  }
  return *value;
}

// ParseInteger bounds the value to 1 through kLargestRate, so the narrowing cast keeps it intact.
std::uint32_t Rate(const std::string& text, const std::string& name) {
  return static_cast<std::uint32_t>(ParseInteger(text, name, 1, kLargestRate));
}

// Only 1 or 2 are accepted, so the cast to 16 bits cannot lose anything.
std::uint16_t Channels(const std::string& text, const std::string& name) {
  return static_cast<std::uint16_t>(ParseInteger(text, name, 1, 2));
}

// Accepts only the exact lower-case words; anything else throws with the text quoted.
ConvertStage Stage(const std::string& text) {
  if (text == "pcm") {
    return ConvertStage::kPcm;
  }
  if (text == "resampled") {
    return ConvertStage::kResampled;
  }
  throw std::runtime_error("--stage must be pcm or resampled, not '" + text + "'");
}

ConversionQuality Quality(const std::string& text) {
  if (text == "classic") {
    return ConversionQuality::kClassic;
  }
  if (text == "high") {
    return ConversionQuality::kHigh;
  }
  throw std::runtime_error("--quality must be classic or high, not '" + text + "'");
}

}  // namespace

const std::set<std::string>& ConvertOptionNames() {
  static const std::set<std::string> kNames = {"--in-rate",      "--in-channels", "--out-rate",
                                               "--out-channels", "--block",       "--stage",
                                               "--quality"};
  return kNames;
}

const std::set<std::string>& ConvertFlagNames() {
  static const std::set<std::string> kNames = {"--no-rate-correction"};
  return kNames;
}

// The operands must be exactly IN then OUT, in that order.
ConvertOptions ParseConvertOptions(const ArgList& args) {
  if (args.operands.size() != 2) {
    throw std::runtime_error("expected the operands IN and OUT, got " +
                             std::to_string(args.operands.size()));
  }
  ConvertOptions options;
  options.input = args.operands[0];
  options.output = args.operands[1];
  // Whether the input is a WAV file decides if --in-rate and --in-channels may be omitted.
  const bool wavInput = IsWavPath(options.input);
  if (const std::string* value = Find(args, "--in-rate")) {
    options.inRate = Rate(*value, "--in-rate");
  } else if (!wavInput) {
    throw std::runtime_error("--in-rate is required for the raw input " + options.input);
  }
  if (const std::string* value = Find(args, "--in-channels")) {
    options.inChannels = Channels(*value, "--in-channels");
  } else if (!wavInput) {
    throw std::runtime_error("--in-channels is required for the raw input " + options.input);
  }
  options.outRate = Rate(Require(args, "--out-rate"), "--out-rate");
  options.outChannels = Channels(Require(args, "--out-channels"), "--out-channels");
  // Only the global rate bound applies here; the one-second limit depends on the input's real rate
  // and is checked by RunConvert once the input is open.
  if (const std::string* value = Find(args, "--block")) {
    options.blockFrames =
        static_cast<std::uint32_t>(ParseInteger(*value, "--block", 1, kLargestRate));
  }
  if (const std::string* value = Find(args, "--stage")) {
    options.stage = Stage(*value);
  }
  if (const std::string* value = Find(args, "--quality")) {
    options.quality = Quality(*value);
  }
  // Correction stays on unless the flag is present.
  options.rateCorrection = !args.flags.contains("--no-rate-correction");
  // The resampled stage emits raw float64, so a WAV output path is refused up front rather than
  // after the conversion.
  if (options.stage == ConvertStage::kResampled && IsWavPath(options.output)) {
    throw std::runtime_error("--stage resampled writes raw float64, not the WAV file " +
                             options.output);
  }
  return options;
}

}  // namespace zel5::tools
