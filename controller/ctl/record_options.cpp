#include "ctl/record_options.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "common/number_text.h"
#include "zel5/control_protocol.h"

namespace zel5::ctl {
namespace {

constexpr double kLongestSeconds = 86400.0;

const std::string& Require(const tools::ArgList& args, const std::string& name) {
  const auto found = args.options.find(name);
  if (found == args.options.end()) {
    throw std::runtime_error(name + " is required");
  }
  if (found->second.empty()) {
    throw std::runtime_error(name + " may not be empty");
  }
  return found->second;
}

// More than 0, at most a day.
double Seconds(const std::string& text, const std::string& name) {
  const double seconds = tools::ParseDecimal(text, name, 0.0, kLongestSeconds);
  if (seconds == 0.0) {
    throw std::runtime_error(name + " must be more than 0, not '" + text + "'");
  }
  return seconds;
}

// Any 32-bit value: the provider's range is checked once its library is
// known.
std::int32_t SettingValue(const std::string& text) {
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    throw std::runtime_error(
        "--setting must be a whole number from -2147483648 to 2147483647, "
        "not '" +
        text + "'");
  }
  return value;
}

Quality QualityNamed(const std::string& text) {
  if (text == "high") {
    return Quality::kHigh;
  }
  if (text == "classic") {
    return Quality::kClassic;
  }
  throw std::runtime_error("--quality must be high or classic, not '" + text + "'");
}

std::uint16_t Channels(const std::string& text) {
  if (text != "1" && text != "2") {
    throw std::runtime_error("--channels must be 1 (mono) or 2 (stereo), not '" + text + "'");
  }
  return text == "1" ? 1 : 2;
}

void RequireFits(const std::string& text, std::size_t longest, const std::string& name) {
  if (text.size() > longest) {
    throw std::runtime_error(name + " is " + std::to_string(text.size()) + " bytes long; at most " +
                             std::to_string(longest) + " fit");
  }
}

}  // namespace

const std::set<std::string>& RecordOptionNames() {
  static const std::set<std::string> kNames = {"--library", "--provider", "--out",
                                               "--setting", "--duration", "--wait",
                                               "--quality", "--rate",     "--channels"};
  return kNames;
}

const std::set<std::string>& RecordFlagNames() {
  static const std::set<std::string> kNames = {"--force"};
  return kNames;
}

void RequireOutputFits(const std::string& output) {
  RequireFits(output, kLongestOutput, "--out (made absolute)");
}

RecordOptions ParseRecordOptions(const tools::ArgList& args) {
  if (args.operands.size() > 1) {
    throw std::runtime_error("unexpected operand '" + args.operands[1] + "'");
  }
  RecordOptions options;
  // Both paths are made absolute: the host's working directory may not be
  // ours.
  options.library = std::filesystem::absolute(Require(args, "--library")).string();
  RequireFits(options.library, kLongestLibrary, "--library (made absolute)");
  options.provider = static_cast<std::int32_t>(tools::ParseInteger(
      Require(args, "--provider"), "--provider", 0, std::numeric_limits<std::int32_t>::max()));
  options.output = std::filesystem::absolute(Require(args, "--out")).string();
  options.force = args.flags.count("--force") != 0;
  if (const auto found = args.options.find("--setting"); found != args.options.end()) {
    options.setting = SettingValue(found->second);
  }
  if (const auto found = args.options.find("--duration"); found != args.options.end()) {
    options.durationSeconds = Seconds(found->second, "--duration");
  }
  if (const auto found = args.options.find("--wait"); found != args.options.end()) {
    options.waitSeconds = Seconds(found->second, "--wait");
  }
  if (const auto found = args.options.find("--quality"); found != args.options.end()) {
    options.quality = QualityNamed(found->second);
  }
  if (const auto found = args.options.find("--rate"); found != args.options.end()) {
    options.rate = static_cast<std::uint32_t>(
        tools::ParseInteger(found->second, "--rate", ZEL5_MIX_RATE_LOWEST, ZEL5_MIX_RATE_HIGHEST));
  }
  if (const auto found = args.options.find("--channels"); found != args.options.end()) {
    options.channels = Channels(found->second);
  }
  return options;
}

}  // namespace zel5::ctl
