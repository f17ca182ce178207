/*
 * Entry point for the zel5-signal command. A version request is answered first. Otherwise the
 * arguments are split against the signal option names, and either the usage text is printed on a
 * help request, or the options are parsed and handed to RunSignal to write the signal to out.
 * Failures from splitting, parsing or running are left to RunReportingFailure, which receives the
 * tool name and err.
 */
#include "zel5-signal/signal_tool.h"

#include "common/arg_list.h"
#include "common/program_version.h"
#include "common/tool_run.h"
#include "zel5-signal/signal_options.h"
#include "zel5-signal/signal_run.h"

namespace zel5::tools {
namespace {

// Printed unchanged on a help request; keep its ranges, defaults and formats in step with
// ParseSignalOptions and RunSignal when either changes.
constexpr const char* kUsage = R"(Usage: zel5-signal --rate R --channels C --seconds S
                   [--signal sine:FREQ|sweep:F1-F2|noise|chord|melody|click]
                   [--gain G] OUT

Writes S seconds (rounded to whole frames) of a test signal at R Hz.

  OUT                 raw interleaved little-endian float64 (any name but
                      *.wav, or - for stdout), or a 16-bit PCM .wav file
                      (clipped to [-1, 1], scaled by 32767, truncated)
  --rate R            1 to 1073741823 Hz
  --channels C        1 or 2
  --seconds S         more than 0, at most 86400
  --signal sine:FREQ  a sine starting at phase 0 (default sine:440)
  --signal sweep:F1-F2
                      a sine whose frequency moves linearly from F1 to F2
  --signal noise      uniform white noise, fixed seed, each channel its own
  --signal chord      an A major triad (440, 554.37, 659.26 Hz)
  --signal melody     a four-second phrase of sine notes in C major, repeated,
                      each note faded in and out over 10 ms
  --signal click      a 4 ms burst of 1 kHz under a Hann window at the start
                      of every second (frames 0, R, 2R, ...); R at least 4000
  --gain G            peak level, 0 to 10 (default 0.5)
  --help              show this text
  --version           show the version

Frequencies are 0 to R/2 Hz. Every channel but noise's is the same.

Example:
  zel5-signal --rate 44100 --channels 2 --seconds 2 --signal sweep:20-20000 sweep.wav

Exit status: 0 on success, 2 on any error (one line on stderr; OUT is left
as it was).
)";

}  // namespace

int RunSignalTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Checked before any splitting, so when AnswerVersion reports a version request the tool returns
  // success even if the other arguments would not parse.
  if (AnswerVersion(args, "zel5-signal", out)) {
    return kExitSuccess;
  }
  return RunReportingFailure("zel5-signal", err, [&] {
    const ArgList list = SplitArgs(args, SignalOptionNames());
    // Help wins over every other option: the usage goes to out, and nothing is parsed or written.
    if (list.help) {
      out << kUsage;
      return;
    }
    RunSignal(ParseSignalOptions(list), out);
  });
}

}  // namespace zel5::tools
