/*
 * Turns parsed options into a whole run. Every source is built first, then the mode flag is set
 * and the plug-in loaded, and each source is wrapped in a StreamPlayback that shares one time
 * origin and the optional budget. PlaybackThreads plays them while the calling thread watches
 * signals and the unload time; it reaches the threads only through a StopRequest. Once the
 * threads' block closes, the plug-in is unloaded and timed. A LatencyReport then turns the
 * streams' latency records into log lines, one JSON line and the over-budget lines that are
 * returned.
 */
#include "sim/host_run.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/clock.h"
#include "platform/process.h"
#include "sim/generator_source.h"
#include "sim/latency_report.h"
#include "sim/loaded_plugin.h"
#include "sim/playback_threads.h"
#include "sim/sound_file_source.h"
#include "sim/stop_request.h"
#include "zel5/host_configuration.h"

namespace zel5::host {
namespace {

constexpr std::size_t kLongestPath = 4096;
// How often the host looks for a finished run between signals.
constexpr std::chrono::milliseconds kSignalPoll{20};

const char* SignalName(platform::ProcessSignal signal) {
  // Only Interrupt gets its own name; RunHost never passes User here, so any other signal reads as
  // a terminate request.
  return signal == platform::ProcessSignal::Interrupt ? "interrupt" : "terminate request";
}

}  // namespace

// A stream with a parsed signal becomes a generator and every other stream a sound file, so
// sources line up index for index with options.streams, which RunHost relies on.
std::vector<std::unique_ptr<StreamSource>> OpenSources(const HostOptions& options) {
  std::vector<std::unique_ptr<StreamSource>> sources;
  for (const StreamOptions& stream : options.streams) {
    if (stream.signal) {
      sources.push_back(std::make_unique<GeneratorSource>(stream));
    } else {
      sources.push_back(std::make_unique<SoundFileSource>(stream));
    }
  }
  return sources;
}

std::string DefaultPluginPath() {
  const std::filesystem::path folder =
      std::filesystem::path(platform::ExecutablePath(kLongestPath)).parent_path();
  const std::filesystem::path beside = folder / ZEL5_HOST_PLUGIN_FILE;
#ifdef ZEL5_HOST_INSTALLED_PLUGIN_DIR
  // Installed, the programs sit in bin/ and the modules in the library
  // folder; in the build they sit side by side.
  if (!std::filesystem::exists(beside)) {
    // lexically_normal drops any "." and ".." steps the installed directory adds to the joined
    // path.
    return (folder / ZEL5_HOST_INSTALLED_PLUGIN_DIR / ZEL5_HOST_PLUGIN_FILE)
        .lexically_normal()
        .string();
  }
#endif
  return beside.string();
}

std::vector<std::string> RunHost(const HostOptions& options, platform::SignalWatch& signals,
                                 EventLog& log) {
  std::vector<std::unique_ptr<StreamSource>> sources = OpenSources(options);
  // The plug-in reads the flag at its attach, so it is set before the load.
  Zel5SetHostModeFlag(options.modeFlag);
  // value_or evaluates its argument first, so the program's own path is looked up even when
  // --plugin is given.
  const std::string path = options.plugin.value_or(DefaultPluginPath());
  std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path);
  log.Line("plug-in loaded: " + path);

  std::optional<LatencyBudget> budget;
  if (options.latencyBudget) {
    // Milliseconds and seconds both become nanoseconds: a budget of 2.5 ms from 1.5 s is stored as
    // 2,500,000 and 1,500,000,000.
    budget =
        LatencyBudget{static_cast<std::uint64_t>(std::llround(*options.latencyBudget * 1e6)),
                      static_cast<std::uint64_t>(std::llround(options.latencyBudgetFrom * 1e9))};
  }
  // The host's time zero, on the report's clock and on the pacing's.
  const std::uint64_t origin = platform::MonotonicNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<StreamPlayback>> streams;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Without --id a stream takes its place counted from 1, so the third source gets id 3.
    const std::uint32_t id = options.streams[i].id.value_or(static_cast<std::uint32_t>(i + 1));
    streams.push_back(std::make_unique<StreamPlayback>(
        id, options.streams[i], std::move(sources[i]), options.blockMilliseconds, origin, budget));
  }
  StopRequest stop;
  AudioPriority playedAt = AudioPriority::kNormal;
  {
    // The threads object lives only in this block, so it is gone before the plug-in is unloaded
    // below.
    PlaybackThreads threads(streams, options.singleThread, options.audioPriority, start, *plugin,
                            log, stop);
    bool stopping = false;
    while (!threads.Done()) {
      const std::optional<platform::ProcessSignal> signal = signals.Wait(kSignalPoll);
      // Once a stop is requested, later signals are drained and ignored until every stream has
      // finished.
      if (stopping) {
        continue;
      }
      // A user signal does not stop the run and falls through to the unload test, which runs after
      // each wait, so the unload time is noticed within about one poll.
      if (signal && *signal != platform::ProcessSignal::User) {
        stopping = true;
        log.Line("stopping on " + std::string(SignalName(*signal)));
        stop.Request(StopKind::CloseStreams);
      } else if (options.unloadAt && std::chrono::steady_clock::now() - start >=
                                         std::chrono::duration<double>(*options.unloadAt)) {
        stopping = true;
        log.Line("taking the plug-in out while its streams play");
        stop.Request(StopKind::LeaveStreamsOpen);
      }
    }
    playedAt = threads.PlayedAt();
  }
  const std::uint64_t unloading = platform::MonotonicNanoseconds();
  plugin.reset();
  // Only the plug-in's destruction is timed; the report holds this figure to the budget's limit.
  const std::uint64_t unload = platform::MonotonicNanoseconds() - unloading;
  log.Line("plug-in unloaded");

  std::vector<ReportedStream> reported;
  for (const std::unique_ptr<StreamPlayback>& stream : streams) {
    // The report keeps pointers to each stream's latency record, so streams must outlive it, as
    // they do here.
    reported.push_back({stream->id(), stream->sourceText(), stream->format(), &stream->latency()});
  }
  const LatencyReport report(std::move(reported), playedAt, unload, budget);
  for (const std::string& line : report.Lines()) {
    log.Line(line);
  }
  log.Line("latency json " + report.Json());
  return report.OverBudget();
}

}  // namespace zel5::host
