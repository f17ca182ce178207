/*
 * Runs zel5-convert for main. It answers --version on the raw arguments first. Everything else
 * runs inside RunReportingFailure: splitting the arguments, printing the usage on --help, or
 * parsing the options and running the conversion. Exceptions thrown by any of these steps are left
 * to RunReportingFailure, whose result becomes the tool's return value.
 */
#include "zel5-convert/convert_tool.h"

#include "common/arg_list.h"
#include "common/program_version.h"
#include "common/tool_run.h"
#include "zel5-convert/convert_options.h"
#include "zel5-convert/convert_run.h"

namespace zel5::tools {
namespace {

// Printed unchanged for --help. The defaults it names (pcm stage, classic quality, R/100 block)
// are the ones ParseConvertOptions and RunConvert apply, so a change to either must also change
// this text.
constexpr const char* kUsage =
    R"(Usage: zel5-convert --in-rate R --in-channels C --out-rate R2 --out-channels C2
                    [--block FRAMES] [--stage pcm|resampled] [--quality classic|high]
                    [--no-rate-correction] IN OUT

Runs IN through one format converter block by block, as a stream's ring
buffer feeds it, and writes what the converter gives to OUT.

  IN                  raw interleaved little-endian float64 (any name but
                      *.wav, or - for stdin), or a 16-bit PCM .wav file
  OUT                 raw interleaved little-endian int16 (any name but
                      *.wav, or - for stdout), or a 16-bit PCM .wav file
  --in-rate R         input rate in Hz (default for .wav: the file's)
  --in-channels C     1 or 2 (default for .wav: the file's; must agree)
  --out-rate R2       output rate in Hz
  --out-channels C2   1 or 2
  --block FRAMES      input frames per block, 1 to R (default R/100, at
                      least 1)
  --stage pcm         write the converter's 16-bit PCM (the default)
  --stage resampled   write instead the float64 samples after the rate
                      change, in the input's channels (raw OUT only),
                      before the rate correction
  --quality classic   the L/M factors with their Butterworth cascade, then
                      the rate correction (the default)
  --quality high      the band-limited resampler straight from R to R2,
                      flat to 0.45 of the lower rate; the same as classic
                      at equal rates
  --no-rate-correction
                      leave the stream at the rate the L/M factors give
                      (44100 Hz to 48000 Hz: 48109.09 Hz) instead of
                      correcting it to exactly R2
  --help              show this text
  --version           show the version

Rates are 1 to 1073741823 Hz.

Example:
  zel5-convert --in-rate 44100 --in-channels 2 --out-rate 48000 --out-channels 2 \
      in.f64 out.wav

Exit status: 0 on success, 2 on any error (one line on stderr; OUT is left
as it was).
)";

}  // namespace

int RunConvertTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  // Checked on the raw arguments, before any splitting and outside the failure handler.
  if (AnswerVersion(args, "zel5-convert", out)) {
    return kExitSuccess;
  }
  return RunReportingFailure("zel5-convert", err, [&] {
    const ArgList list = SplitArgs(args, ConvertOptionNames(), ConvertFlagNames());
    // With --help nothing is parsed or converted after the usage is printed.
    if (list.help) {
      out << kUsage;
      return;
    }
    // Options are parsed fully before RunConvert opens any file, so a bad option fails before any
    // input is read.
    RunConvert(ParseConvertOptions(list), in, out);
  });
}

}  // namespace zel5::tools
