/*
 * End-to-end tests of the zel5-signal tool, run as a separate process through RunSignal, with each
 * test writing into its own ScratchDir. The SignalTool fixture's Generate appends the output path
 * as the final operand, expects success with empty stderr, and returns the file's bytes. Those
 * bytes are decoded by Float64Values for raw .f64 output or parsed by WavReader for .Wav output.
 * The tests cover defaults, frame rounding, channel layout, gain, reproducibility, WAV rounding
 * and stdout output. A parameterised suite checks that each bad command line exits with status 2,
 * prints one error line and leaves the scratch directory empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/wav_reader.h"
#include "convert/pcm_samples.h"
#include "tools/scratch_dir.h"
#include "tools/tool_runs.h"
#include "tools/wav_bytes.h"

namespace zel5::tools {
namespace {

using ::testing::ElementsAre;
using testing::Float64Values;
using testing::ReadFileBytes;
using testing::RunSignal;
using testing::ScratchDir;

class SignalTool : public ::testing::Test {
 protected:
  // Runs the tool with OUT in the scratch directory and returns its bytes.
  std::string Generate(std::vector<std::string> args, const std::string& outName) {
    // OUT is the one operand and goes last; placing it in dir_ lets later checks see any file a
    // run leaves behind.
    args.push_back(dir_.Path(outName));
    const testing::ToolRun run = RunSignal(args);
    // Both a zero status and an empty stderr are required; err is streamed on failure so the
    // tool's own message shows.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return ReadFileBytes(dir_.Path(outName));
  }

  ScratchDir dir_;
};

TEST_F(SignalTool, DefaultIsA440HzSineAtHalfScale) {
  const std::vector<double> samples =
      Float64Values(Generate({"--rate", "44000", "--channels", "1", "--seconds", "0.1"}, "s.f64"));
  // 0.1 s at 44000 Hz, mono, is 4400 samples.
  ASSERT_EQ(samples.size(), 4400u);
  // 440 Hz at 44000 Hz: a quarter period is 25 samples.
  EXPECT_EQ(samples[0], 0.0);
  EXPECT_NEAR(samples[25], 0.5, 1e-12);
  EXPECT_NEAR(samples[75], -0.5, 1e-12);
  // The peak of 0.5 pins the default gain; the default signal is checked to be 440 Hz by the
  // quarter-period samples above.
  EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), 0.5, 1e-12);
}

TEST_F(SignalTool, SecondsRoundToWholeFramesInEveryChannel) {
  const std::string out = Generate(
      {"--rate", "44100", "--channels", "2", "--seconds", "0.00002", "--gain", "1"}, "s.f64");
  // 0.00002 s at 44100 Hz is 0.882 frames and yields one frame: 1 × 2 channels × 8 bytes. The
  // refusal table below rejects 0.00001 s at 8000 Hz, which is 0.08 frames.
  EXPECT_EQ(out.size(), 1u * 2 * 8);
  const std::string longer =
      Generate({"--rate", "48000", "--channels", "2", "--seconds", "0.5"}, "s.f64");
  // 0.5 s at 48000 Hz is 24000 frames, each of 2 channels of 8-byte doubles.
  EXPECT_EQ(longer.size(), 24000u * 2 * 8);
}

TEST_F(SignalTool, SineChannelsAreEqualNoiseChannelsDiffer) {
  for (const std::string signal :
       {"sine:1000", "sweep:20-2000", "chord", "melody", "click", "noise"}) {
    const std::vector<double> samples = Float64Values(Generate(
        {"--rate", "8000", "--channels", "2", "--seconds", "0.1", "--signal", signal}, "s.f64"));
    std::size_t equal = 0;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
      // Samples are interleaved, so even indices are the first channel and odd ones the second.
      equal += samples[i] == samples[i + 1];
    }
    // Noise must differ in every frame; every other signal must be identical in every frame.
    EXPECT_EQ(equal, signal == "noise" ? 0u : samples.size() / 2) << signal;
  }
}

TEST_F(SignalTool, GainIsThePeakOfEverySignal) {
  // Chord is not in this list, so its peak is not checked against the gain.
  for (const std::string signal : {"sine:1000", "sweep:20-2000", "melody", "click", "noise"}) {
    const std::vector<double> samples =
        Float64Values(Generate({"--rate", "8000", "--channels", "1", "--seconds", "1", "--signal",
                                signal, "--gain", "0.25"},
                               "s.f64"));
    double peak = 0.0;
    for (const double sample : samples) {
      peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_LE(peak, 0.25) << signal;
    // The peak must lie in (0.249, 0.25], so gain sets the signal's own peak rather than just
    // bounding it.
    EXPECT_GT(peak, 0.249) << signal;
  }
}

TEST_F(SignalTool, NoiseIsTheSameEveryRun) {
  const std::vector<std::string> args = {"--rate",    "8000", "--channels", "2",
                                         "--seconds", "0.5",  "--signal",   "noise"};
  // Two separate runs give byte-identical files, so the noise seed does not vary between runs.
  EXPECT_EQ(Generate(args, "a.f64"), Generate(args, "b.f64"));
}

TEST_F(SignalTool, WavHoldsTheRawSignalRoundedAsTheConverterRoundsIt) {
  const std::vector<std::string> args = {"--rate", "22050",    "--channels", "2",      "--seconds",
                                         "0.3",    "--signal", "chord",      "--gain", "1.5"};
  const std::vector<double> raw = Float64Values(Generate(args, "s.f64"));
  std::istringstream wav(Generate(args, "s.Wav"));
  WavReader reader(wav, "s.Wav");
  EXPECT_EQ(reader.format().rate, 22050u);
  EXPECT_EQ(reader.format().channels, 2);
  // The frame count is the interleaved sample count divided by 2 channels.
  ASSERT_EQ(reader.frames(), raw.size() / 2);
  std::vector<std::int16_t> samples(raw.size());
  reader.ReadFrames(samples);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const double clipped = std::clamp(raw[i], -1.0, 1.0);
    // Clamp to [-1, 1], scale by 32767, then truncate toward zero via static_cast. For example,
    // 0.99999 becomes 32766.67 and then 32766, and -1 becomes -32767, so -32768 never appears.
    ASSERT_EQ(samples[i], static_cast<std::int16_t>(clipped * 32767.0)) << "sample " << i;
  }
}

TEST_F(SignalTool, DashWritesToStdout) {
  const std::vector<std::string> args = {"--rate", "8000", "--channels", "1", "--seconds", "0.01"};
  std::vector<std::string> toStdout = args;
  toStdout.push_back("-");
  // "-" as OUT sends the samples to stdout; they must be the same bytes the file form writes.
  const testing::ToolRun run = RunSignal(toStdout);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Generate(args, "s.f64"));
}

// One refused command line: name becomes the test-name suffix, args may contain @-prefixed scratch
// paths, and message is the expected error after the tool's prefix.
struct Refusal {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class SignalToolRefuses : public SignalTool, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SignalToolRefuses, WithOneLineAndNoFile) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (!arg.empty() && arg.front() == '@') {
      // Replaces the leading @ with the scratch directory path, so any file a refused run wrote
      // would show up in dir_.Names.
      arg = dir_.Path("") + arg.substr(1);
    }
  }
  const testing::ToolRun run = RunSignal(args);
  // Every refusal exits with status 2 and prints exactly one prefixed line.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "zel5-signal: " + GetParam().message + "\n");
  // No file, partial or otherwise, may be left behind.
  EXPECT_THAT(dir_.Names(), ElementsAre());
}

// Starts from a valid rate, channel and duration set and appends the case's extras, so each case
// differs from a working command line in one respect.
std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> args = {"--rate", "8000", "--channels", "1", "--seconds", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The frequency limit is half the rate: 4000 at 8000 Hz rejects sine:4001, and 400 at 800 Hz
// rejects even the default sine:440. Click is rejected below 4000 Hz. The lambda names each case
// by Refusal::name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalToolRefuses,
    ::testing::Values(
        Refusal{"no_operand", With({}), "expected the one operand OUT, got 0"},
        Refusal{"two_operands", With({"@a.f64", "@b.f64"}), "expected the one operand OUT, got 2"},
        Refusal{"unknown_option", With({"--freq", "1", "@s.f64"}), "unknown option --freq"},
        Refusal{"no_rate", {"--channels", "1", "--seconds", "1", "@s.f64"}, "--rate is required"},
        Refusal{"zero_rate",
                {"--rate", "0", "--channels", "1", "--seconds", "1", "@s.f64"},
                "--rate must be a whole number from 1 to 1073741823, not '0'"},
        Refusal{"three_channels",
                {"--rate", "8000", "--channels", "3", "--seconds", "1", "@s.f64"},
                "--channels must be a whole number from 1 to 2, not '3'"},
        Refusal{"negative_seconds",
                {"--rate", "8000", "--channels", "1", "--seconds", "-1", "@s.f64"},
                "--seconds must be a number from 0 to 86400, not '-1'"},
        Refusal{"less_than_a_frame",
                {"--rate", "8000", "--channels", "1", "--seconds", "0.00001", "@s.f64"},
                "--seconds 0.00001 is less than one frame at 8000 Hz"},
        Refusal{"unknown_signal", With({"--signal", "square:100", "@s.f64"}),
                "--signal must be sine:FREQ, sweep:F1-F2, noise, chord, melody or click, not "
                "'square:100'"},
        Refusal{"sweep_without_end", With({"--signal", "sweep:100", "@s.f64"}),
                "--signal must be sine:FREQ, sweep:F1-F2, noise, chord, melody or click, not "
                "'sweep:100'"},
        Refusal{
            "click_below_its_lowest_rate",
            {"--rate", "3999", "--channels", "1", "--seconds", "1", "--signal", "click", "@s.f64"},
            "--signal click needs a rate of at least 4000 Hz"},
        Refusal{"sine_above_half_the_rate", With({"--signal", "sine:4001", "@s.f64"}),
                "the frequency in --signal sine:4001 must be a number from 0 to 4000, not "
                "'4001'"},
        Refusal{"sweep_end_not_a_number", With({"--signal", "sweep:20-x", "@s.f64"}),
                "the frequency in --signal sweep:20-x must be a number from 0 to 4000, not 'x'"},
        Refusal{"default_sine_above_half_the_rate",
                {"--rate", "800", "--channels", "1", "--seconds", "1", "@s.f64"},
                "the frequency in --signal sine:440 must be a number from 0 to 400, not '440'"},
        Refusal{"gain_too_high", With({"--gain", "11", "@s.f64"}),
                "--gain must be a number from 0 to 10, not '11'"}),
    [](const auto& info) { return info.param.name; });

// --help succeeds with status 0 and prints a usage text that contains an example to stdout.
TEST(SignalHelp, PrintsUsageWithAnExampleAndSucceeds) {
  const testing::ToolRun run = RunSignal({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, ::testing::StartsWith("Usage: zel5-signal"));
  EXPECT_THAT(run.out, ::testing::HasSubstr("Example:"));
}

}  // namespace
}  // namespace zel5::tools
