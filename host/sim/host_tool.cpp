/*
 * Runs zel5-host in-process. A version request is answered before anything else. Otherwise the
 * options are parsed and either help is printed or a run is started, inside
 * tools::RunReportingFailure, whose status decides what follows. Only after a successful run are
 * the over-budget lines written to err, each prefixed with the program name. The exit status then
 * depends on whether there were any such lines.
 */
#include "sim/host_tool.h"

#include <stdexcept>

#include "common/program_version.h"
#include "common/tool_run.h"
#include "sim/event_log.h"
#include "sim/host_options.h"
#include "sim/host_run.h"

namespace zel5::host {
namespace {

// Printed unchanged to out, not err, when --help appears anywhere in the arguments.
constexpr const char* kUsage =
    R"(Usage: zel5-host [--plugin PATH] [--block MS] [--single-thread] [--mode FLAG]
                 [--audio-priority normal|realtime] [--unload-at S]
                 [--latency-budget MS [--latency-budget-from S]]
                 [STREAM OPTIONS] SOURCE [[STREAM OPTIONS] SOURCE]...

Loads a plug-in module and plays every SOURCE to it as a stream of its own,
in real time, block by block, as an audio-stream host does.

  --plugin PATH       the plug-in module (default: Zel5Record beside zel5-host)
  --block MS          block length, 1 to 10000 ms (default 10)
  --single-thread     all streams from one thread (default: a thread each)
  --mode FLAG         the host mode flag the plug-in reads (default 0)
  --audio-priority normal|realtime
                      the playback threads' priority (default normal);
                      realtime as real hosts run theirs: SCHED_FIFO on
                      Linux (root, CAP_SYS_NICE or an rtprio limit), time
                      critical on Windows
  --unload-at S       S seconds after the start, unload the plug-in while
                      its streams play, without closing them first
  --latency-budget MS exit with 1 when a buffer call, a stream's close or
                      the unload took longer than MS milliseconds
  --latency-budget-from S
                      hold buffer calls to the budget only from S seconds
                      after the start on (default 0), past a connect
  --help              show this text
  --version           show the version

Stream options, for the next SOURCE only:
  --rate HZ           generators: 1 to 768000 Hz (default 44100)
  --channels N        generators: 1 to 8 (default 2)
  --bits B            the bits per sample the stream reports, 1 to 32
                      (default 16, or a file's own depth)
  --seconds S         a generator's length (default 10); a file is cut to S
  --start S           when the stream opens, S seconds after the host starts
                      (default 0)
  --gain G            generators: peak level, 0 to 10 (default 0.5)
  --mark              the stream carries the mark of plug-in 0x4000000A

Faults, for the next SOURCE only:
  --id N              the stream's id, 1 to 4294967295 (default: its place
                      on the command line); two streams may share one
  --stall-at S        S seconds into the stream, stop handing its blocks;
                      it is left open, never closed
  --pause AT:S        AT seconds into the stream, its thread sleeps S
                      seconds, then hands the blocks due meanwhile at once
  --block-fault KIND  every block faulty: empty (each after one of 0
                      frames), no-left or no-right (that array missing)

SOURCE is sine:FREQ, sweep:F1-F2, noise, chord, melody or click (the
signals of zel5-signal, the same doubles), or an audio file (WAV, FLAC,
AIFF, ...).

Ctrl-C or a terminate request closes every open stream and unloads the
plug-in.

At the end the host reports how long its calls into the plug-in took: per
stream and for all streams, the buffer calls' p50, p99, p99.9 and longest,
the longest close and the unload, and the playback threads' priority, in
lines and as one JSON line.

Example:
  zel5-host --start 1 sine:440 --channels 1 melody

Exit status: 0 when every stream was played (or stopped by a signal), 1
when a call went over the latency budget (a line on stderr for each kind of
call), 2 on any error before playing (one line on stderr).
)";

// Some call took longer than --latency-budget.
constexpr int kExitOverBudget = 1;

}  // namespace

int RunHostTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                platform::SignalWatch* signals) {
  // Checked before parsing, so --version is answered even beside arguments the parser would
  // reject.
  if (tools::AnswerVersion(args, "zel5-host", out)) {
    return tools::kExitSuccess;
  }
  std::vector<std::string> overBudget;
  // The lambda fills overBudget through its reference capture, so the lines outlive the call and
  // are written only once the status is known.
  const int status = tools::RunReportingFailure("zel5-host", err, [&] {
    const HostOptions options = ParseHostOptions(args);
    // Help loads no plug-in and needs no signal watch, so it works even when main could not get a
    // watch.
    if (options.help) {
      out << kUsage;
      return;
    }
    // Thrown inside the lambda, so it is handled like any parse error: one line on err and a
    // failure status.
    if (signals == nullptr) {
      throw std::runtime_error("cannot watch for interrupt and terminate requests");
    }
    EventLog log(out);
    overBudget = RunHost(options, *signals, log);
  });
  // A failure status is passed on as RunReportingFailure gave it, and no over-budget lines are
  // written.
  if (status != tools::kExitSuccess) {
    return status;
  }
  // Written after the run, so they come after the whole report on out; each line covers one kind
  // of call: buffer calls, closes or the unload.
  for (const std::string& line : overBudget) {
    err << "zel5-host: " << line << '\n';
  }
  // A run over budget still played to its end, so it exits with 1 rather than the error status.
  return overBudget.empty() ? tools::kExitSuccess : kExitOverBudget;
}

}  // namespace zel5::host
