#include "ctl/record_options.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "common/number_text.h"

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

void RequireFits(const std::string& text, std::size_t longest, const std::string& name) {
  if (text.size() > longest) {
    throw std::runtime_error(name + " is " + std::to_string(text.size()) + " bytes long; at most " +
                             std::to_string(longest) + " fit");
  }
}

}  // namespace

const std::set<std::string>& RecordOptionNames() {
  static const std::set<std::string> kNames = {"--library", "--provider", "--out",
                                               "--setting", "--duration", "--wait"};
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
  return options;
}

}  // namespace zel5::ctl
