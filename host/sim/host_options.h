// What a zel5-host command line asks for: the plug-in, the pacing and the
// streams, each with the options given just before its source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "signals/signal_choice.h"
#include "sim/audio_priority.h"

namespace zel5::host {

inline constexpr std::uint32_t kDefaultRate = 44100;
inline constexpr std::uint32_t kDefaultChannels = 2;
inline constexpr std::int32_t kDefaultBits = 16;
inline constexpr double kDefaultGeneratorSeconds = 10.0;
inline constexpr double kDefaultGain = 0.5;

// A fault in every block a stream hands, as a faulty host gives them.
enum class BlockFault {
  kNone,
  kEmpty,    // each block comes after one of 0 frames
  kNoLeft,   // no left array
  kNoRight,  // no right array, even for two channels or more
};

// A pause of the thread that plays the stream, between two of its blocks.
struct ThreadPause {
  double at = 0.0;       // seconds into the stream
  double seconds = 0.0;  // how long; the blocks due meanwhile follow at once
};

struct StreamOptions {
  std::string source;                           // as typed
  std::optional<signals::SignalChoice> signal;  // none: source is an audio file
  std::uint32_t rate = kDefaultRate;            // generators only
  std::uint32_t channels = kDefaultChannels;    // generators only
  std::optional<std::int32_t> bits;             // none: 16, or a file's own depth
  std::optional<double> seconds;                // none: 10, or a whole file
  double start = 0.0;                           // seconds after the host starts
  double gain = kDefaultGain;                   // generators only
  bool marked = false;                          // carries the other plug-in's mark
  std::optional<std::uint32_t> id;              // none: its place on the command line
  std::optional<double> stallAt;                // seconds into the stream
  std::optional<ThreadPause> pause;
  BlockFault blockFault = BlockFault::kNone;
};

struct HostOptions {
  bool help = false;
  std::optional<std::string> plugin;  // none: the module beside the program
  std::uint32_t blockMilliseconds = 10;
  bool singleThread = false;
  AudioPriority audioPriority = AudioPriority::kNormal;  // the playback threads'
  std::int32_t modeFlag = 0;
  // When the plug-in is taken out while its streams still play: it is
  // unloaded without their closing, as a host does when a user removes it.
  std::optional<double> unloadAt;
  // Milliseconds a buffer call, a stream's close or the unload may take;
  // the host exits with 1 when one took longer. Buffer calls are held to it
  // from latencyBudgetFrom seconds after the host starts on.
  std::optional<double> latencyBudget;
  double latencyBudgetFrom = 0.0;
  std::vector<StreamOptions> streams;  // in command-line order
};

// Parses args (without the program name); "--help" anywhere wins. Throws
// std::runtime_error with a one-line reason for anything malformed. Files
// are not opened here.
HostOptions ParseHostOptions(const std::vector<std::string>& args);

}  // namespace zel5::host
