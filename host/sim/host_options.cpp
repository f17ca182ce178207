#include "sim/host_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "common/number_text.h"

namespace zel5::host {
namespace {

constexpr std::uint64_t kLargestRate = 768000;
constexpr std::uint64_t kLargestChannels = 8;
constexpr std::uint64_t kLargestBits = 32;
constexpr std::uint64_t kLargestBlockMilliseconds = 10000;
constexpr std::uint64_t kLargestId = 0xFFFFFFFFu;
constexpr double kLongestSeconds = 86400.0;
constexpr double kLargestGain = 10.0;
// A microsecond to a minute, in milliseconds.
constexpr double kLeastBudget = 0.001;
constexpr double kLargestBudget = 60000.0;

// The stream options that only a generator has.
const std::set<std::string> kGeneratorOnly = {"--rate", "--channels", "--gain"};

std::int32_t ParseModeFlag(const std::string& text) {
  constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
  constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw std::runtime_error("--mode must be a whole number from " + std::to_string(kLow) + " to " +
                             std::to_string(kHigh) + ", not '" + text + "'");
  }
  return value;
}

// AT:SECONDS, each a number from 0 to a day.
ThreadPause ParsePause(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    throw std::runtime_error("--pause must be AT:SECONDS, not '" + text + "'");
  }
  return {tools::ParseDecimal(text.substr(0, colon), "--pause's AT", 0.0, kLongestSeconds),
          tools::ParseDecimal(text.substr(colon + 1), "--pause's SECONDS", 0.0, kLongestSeconds)};
}

BlockFault ParseBlockFault(const std::string& text) {
  static const std::map<std::string, BlockFault> kFaults = {{"empty", BlockFault::kEmpty},
                                                            {"no-left", BlockFault::kNoLeft},
                                                            {"no-right", BlockFault::kNoRight}};
  const auto found = kFaults.find(text);
  if (found == kFaults.end()) {
    throw std::runtime_error("--block-fault must be empty, no-left or no-right, not '" + text +
                             "'");
  }
  return found->second;
}

AudioPriority ParseAudioPriority(const std::string& text) {
  for (const AudioPriority priority : {AudioPriority::kNormal, AudioPriority::kRealtime}) {
    if (text == AudioPriorityName(priority)) {
      return priority;
    }
  }
  throw std::runtime_error("--audio-priority must be normal or realtime, not '" + text + "'");
}

// The options given since the last source, checked once the source is known.
class PendingStream {
 public:
  void Set(const std::string& name, const std::string& value) {
    if (!given_.insert(name).second) {
      throw std::runtime_error(name + " given twice for one source");
    }
    if (name == "--rate") {
      stream_.rate = static_cast<std::uint32_t>(tools::ParseInteger(value, name, 1, kLargestRate));
    } else if (name == "--channels") {
      stream_.channels =
          static_cast<std::uint32_t>(tools::ParseInteger(value, name, 1, kLargestChannels));
    } else if (name == "--bits") {
      stream_.bits = static_cast<std::int32_t>(tools::ParseInteger(value, name, 1, kLargestBits));
    } else if (name == "--seconds") {
      stream_.seconds = tools::ParseDecimal(value, name, 0.0, kLongestSeconds);
    } else if (name == "--start") {
      stream_.start = tools::ParseDecimal(value, name, 0.0, kLongestSeconds);
    } else if (name == "--gain") {
      stream_.gain = tools::ParseDecimal(value, name, 0.0, kLargestGain);
    } else if (name == "--id") {
      stream_.id = static_cast<std::uint32_t>(tools::ParseInteger(value, name, 1, kLargestId));
    } else if (name == "--stall-at") {
      stream_.stallAt = tools::ParseDecimal(value, name, 0.0, kLongestSeconds);
    } else if (name == "--pause") {
      stream_.pause = ParsePause(value);
    } else if (name == "--block-fault") {
      stream_.blockFault = ParseBlockFault(value);
    } else {
      stream_.marked = true;
    }
  }

  StreamOptions Finish(const std::string& source) {
    stream_.source = source;
    if (signals::NamesSignal(source)) {
      stream_.signal = signals::ParseSignalChoice(source, stream_.rate / 2.0, "source");
      CheckWholeFrames();
    } else {
      for (const std::string& name : given_) {
        if (kGeneratorOnly.contains(name)) {
          throw std::runtime_error(name + " is for generators only, not for the file " + source);
        }
      }
    }
    StreamOptions finished = stream_;
    *this = PendingStream();
    return finished;
  }

  bool Empty() const { return given_.empty(); }
  const std::string& AnyName() const { return *given_.begin(); }

 private:
  void CheckWholeFrames() const {
    const double seconds = stream_.seconds.value_or(kDefaultGeneratorSeconds);
    if (std::llround(seconds * stream_.rate) == 0) {
      throw std::runtime_error("--seconds of " + stream_.source + " is less than one frame at " +
                               std::to_string(stream_.rate) + " Hz");
    }
  }

  StreamOptions stream_;
  std::set<std::string> given_;
};

bool IsStreamOption(const std::string& name) {
  static const std::set<std::string> kNames = {
      "--rate", "--channels", "--bits",     "--seconds", "--start",      "--gain",
      "--mark", "--id",       "--stall-at", "--pause",   "--block-fault"};
  return kNames.contains(name);
}

bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

class GlobalOnce {
 public:
  void Mark(const std::string& name) {
    if (!given_.insert(name).second) {
      throw std::runtime_error(name + " given twice");
    }
  }

 private:
  std::set<std::string> given_;
};

}  // namespace

HostOptions ParseHostOptions(const std::vector<std::string>& args) {
  HostOptions options;
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    options.help = true;
    return options;
  }
  PendingStream pending;
  GlobalOnce globals;
  bool budgetFromGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!LooksLikeOption(arg)) {
      options.streams.push_back(pending.Finish(arg));
      continue;
    }
    const bool flag = arg == "--single-thread" || arg == "--mark";
    if (!flag && !IsStreamOption(arg) && arg != "--plugin" && arg != "--block" && arg != "--mode" &&
        arg != "--unload-at" && arg != "--latency-budget" && arg != "--latency-budget-from" &&
        arg != "--audio-priority") {
      throw std::runtime_error("unknown option " + arg);
    }
    std::string value;
    if (!flag) {
      // A value that looks like the next option means this one's was
      // forgotten; one dash is a negative number.
      if (i + 1 == args.size() || args[i + 1].starts_with("--")) {
        throw std::runtime_error(arg + " needs a value");
      }
      value = args[++i];
    }
    if (IsStreamOption(arg)) {
      pending.Set(arg, value);
      continue;
    }
    globals.Mark(arg);
    if (arg == "--plugin") {
      options.plugin = value;
    } else if (arg == "--block") {
      options.blockMilliseconds =
          static_cast<std::uint32_t>(tools::ParseInteger(value, arg, 1, kLargestBlockMilliseconds));
    } else if (arg == "--mode") {
      options.modeFlag = ParseModeFlag(value);
    } else if (arg == "--unload-at") {
      options.unloadAt = tools::ParseDecimal(value, arg, 0.0, kLongestSeconds);
    } else if (arg == "--latency-budget") {
      options.latencyBudget = tools::ParseDecimal(value, arg, kLeastBudget, kLargestBudget);
    } else if (arg == "--latency-budget-from") {
      options.latencyBudgetFrom = tools::ParseDecimal(value, arg, 0.0, kLongestSeconds);
      budgetFromGiven = true;
    } else if (arg == "--audio-priority") {
      options.audioPriority = ParseAudioPriority(value);
    } else {
      options.singleThread = true;
    }
  }
  if (!pending.Empty()) {
    throw std::runtime_error(pending.AnyName() + " after the last source applies to none");
  }
  if (options.streams.empty()) {
    throw std::runtime_error("no source given (see --help)");
  }
  if (budgetFromGiven && !options.latencyBudget) {
    throw std::runtime_error("--latency-budget-from needs --latency-budget");
  }
  return options;
}

}  // namespace zel5::host
