/*
 * Checks how zel5-host reads its command line. A parameterized suite runs argument lists that must
 * be refused through ParseHostOptions and OpenSources inside RunReportingFailure. Each must end
 * with exit status 2 and exactly one stderr line naming the fault. The plain tests parse accepted
 * lists and check which values land on which source, which are global, and what the defaults are.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "common/tool_run.h"
#include "sim/host_options.h"
#include "sim/host_run.h"
#include "tools/scratch_dir.h"
#include "tools/wav_bytes.h"

namespace zel5::host {
namespace {

using ::testing::StartsWith;

// One refused argument list. name becomes the test's suffix through the generator at the end of
// INSTANTIATE_TEST_SUITE_P, so it must be unique and made of letters, digits and underscores.
struct Refusal {
  const char* name;
  // An argument "@take.wav" is replaced by the path of the WAV file the test writes before
  // parsing.
  std::vector<std::string> args;
  std::string reason;  // the whole line but for what libsndfile adds
};

class HostRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(HostRefusal, ExitsWithOneLineNamingTheFault) {
  // The mono 8000 Hz file of two samples is written for every case, though only the cases naming
  // @take.wav read it.
  tools::testing::ScratchDir scratch;
  const std::int16_t samples[] = {0, 1};
  tools::testing::WriteFileBytes(scratch.Path("take.wav"),
                                 tools::testing::PcmWav(1, 8000, samples));
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "@take.wav") {
      arg = scratch.Path("take.wav");
    }
  }
  std::ostringstream err;
  // OpenSources runs as well, so the cases also cover faults found when the sources are opened,
  // not only those found while parsing.
  const int status = tools::RunReportingFailure("zel5-host", err, [&] {
    const HostOptions options = ParseHostOptions(args);
    OpenSources(options);
  });
  // Every refusal, whatever its cause, must end with status 2.
  EXPECT_EQ(status, 2);
  const std::string line = err.str();
  // A prefix match, because reasons with no trailing newline leave out the file path or library
  // text that follows them.
  EXPECT_THAT(line, StartsWith("zel5-host: " + GetParam().reason));
  // The message must be one line, ending in its only newline.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// Reasons that end before the newline match only the start of the message. --rate, --channels and
// --gain are refused before a file because they are for generators. sweep:100 is refused as a
// malformed generator, while square:100 is refused as unreadable audio. Worked limits: 0.00001 s
// at 8000 Hz is 0.08 frames, below one; 4001 is above 8000 / 2; click needs 4000 Hz, not 3000;
// 2147483648 is one past the largest int32.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HostRefusal,
    ::testing::Values(
        Refusal{"no_source", {"--block", "5"}, "no source given (see --help)\n"},
        Refusal{"unknown_option", {"--loud", "noise"}, "unknown option --loud\n"},
        Refusal{"missing_value", {"noise", "--plugin"}, "--plugin needs a value\n"},
        Refusal{"value_is_an_option",
                {"--block", "--single-thread", "noise"},
                "--block needs a value\n"},
        Refusal{"block_zero",
                {"--block", "0", "noise"},
                "--block must be a whole number from 1 to 10000, not '0'\n"},
        Refusal{"block_too_long",
                {"--block", "10001", "noise"},
                "--block must be a whole number from 1 to 10000, not '10001'\n"},
        Refusal{"id_zero",
                {"--id", "0", "noise"},
                "--id must be a whole number from 1 to 4294967295, not '0'\n"},
        Refusal{"stall_negative",
                {"--stall-at", "-1", "noise"},
                "--stall-at must be a number from 0 to 86400, not '-1'\n"},
        Refusal{"pause_without_length",
                {"--pause", "2", "noise"},
                "--pause must be AT:SECONDS, not '2'\n"},
        Refusal{"pause_length_not_a_number",
                {"--pause", "2:x", "noise"},
                "--pause's SECONDS must be a number from 0 to 86400, not 'x'\n"},
        Refusal{"block_fault_unknown",
                {"--block-fault", "short", "noise"},
                "--block-fault must be empty, no-left or no-right, not 'short'\n"},
        Refusal{"global_twice",
                {"--block", "5", "noise", "--block", "5", "chord"},
                "--block given twice\n"},
        Refusal{"mode_not_a_number",
                {"--mode", "on", "noise"},
                "--mode must be a whole number from -2147483648 to 2147483647, not 'on'\n"},
        Refusal{"mode_too_large",
                {"--mode", "2147483648", "noise"},
                "--mode must be a whole number from -2147483648 to 2147483647, not "
                "'2147483648'\n"},
        Refusal{"audio_priority_unknown",
                {"--audio-priority", "high", "noise"},
                "--audio-priority must be normal or realtime, not 'high'\n"},
        Refusal{"unload_negative",
                {"--unload-at", "-1", "noise"},
                "--unload-at must be a number from 0 to 86400, not '-1'\n"},
        Refusal{"latency_budget_zero",
                {"--latency-budget", "0", "noise"},
                "--latency-budget must be a number from 0.001 to 60000, not '0'\n"},
        Refusal{"latency_budget_over_a_minute",
                {"--latency-budget", "60000.5", "noise"},
                "--latency-budget must be a number from 0.001 to 60000, not '60000.5'\n"},
        Refusal{"latency_budget_from_negative",
                {"--latency-budget", "5", "--latency-budget-from", "-0.1", "noise"},
                "--latency-budget-from must be a number from 0 to 86400, not '-0.1'\n"},
        Refusal{"latency_budget_from_without_a_budget",
                {"--latency-budget-from", "0.1", "noise"},
                "--latency-budget-from needs --latency-budget\n"},
        Refusal{"latency_budget_twice",
                {"--latency-budget", "5", "noise", "--latency-budget", "5"},
                "--latency-budget given twice\n"},
        Refusal{"stream_option_twice",
                {"--rate", "8000", "--rate", "8000", "noise"},
                "--rate given twice for one source\n"},
        Refusal{"mark_twice", {"--mark", "--mark", "noise"}, "--mark given twice for one source\n"},
        Refusal{"options_after_the_last_source",
                {"noise", "--seconds", "1"},
                "--seconds after the last source applies to none\n"},
        Refusal{"rate_before_a_file",
                {"--rate", "8000", "@take.wav"},
                "--rate is for generators only, not for the file "},
        Refusal{"channels_before_a_file",
                {"--channels", "1", "@take.wav"},
                "--channels is for generators only, not for the file "},
        Refusal{"gain_before_a_file",
                {"--gain", "1", "@take.wav"},
                "--gain is for generators only, not for the file "},
        Refusal{"channels_nine",
                {"--channels", "9", "noise"},
                "--channels must be a whole number from 1 to 8, not '9'\n"},
        Refusal{"bits_zero",
                {"--bits", "0", "noise"},
                "--bits must be a whole number from 1 to 32, not '0'\n"},
        Refusal{"rate_zero",
                {"--rate", "0", "noise"},
                "--rate must be a whole number from 1 to 768000, not '0'\n"},
        Refusal{"start_negative",
                {"--start", "-1", "noise"},
                "--start must be a number from 0 to 86400, not '-1'\n"},
        Refusal{"gain_too_large",
                {"--gain", "11", "noise"},
                "--gain must be a number from 0 to 10, not '11'\n"},
        Refusal{"less_than_a_frame",
                {"--rate", "8000", "--seconds", "0.00001", "noise"},
                "--seconds of noise is less than one frame at 8000 Hz\n"},
        Refusal{"file_cut_below_a_frame", {"--seconds", "0.00001", "@take.wav"}, "--seconds of "},
        Refusal{"sine_above_half_the_rate",
                {"--rate", "8000", "sine:4001"},
                "the frequency in source sine:4001 must be a number from 0 to 4000, not "
                "'4001'\n"},
        Refusal{"sweep_without_end",
                {"sweep:100"},
                "source must be sine:FREQ, sweep:F1-F2, noise, chord, melody or click, not "
                "'sweep:100'\n"},
        Refusal{"click_below_its_lowest_rate",
                {"--rate", "3000", "click"},
                "source click needs a rate of at least 4000 Hz\n"},
        Refusal{"not_audio", {"square:100"}, "cannot read square:100 as audio: "}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Stream options bind to the next source and then reset. --single-thread, --mode, --plugin,
// --block and --unload-at are taken wherever they stand, even after the last source, where a
// stream option such as --seconds is refused.
TEST(HostOptions, StreamOptionsApplyToTheNextSourceOnlyGlobalOnesAnywhere) {
  const HostOptions options =
      ParseHostOptions({"--rate",  "8000",      "--channels", "1",           "--bits",
                        "24",      "--seconds", "2",          "--start",     "0.5",
                        "--gain",  "1",         "--mark",     "sine:1000",   "--single-thread",
                        "noise",   "--mode",    "-3",         "--plugin",    "probe.so",
                        "--block", "20",        "take.flac",  "--unload-at", "1.5"});
  // Three sources: sine:1000, noise and take.flac.
  ASSERT_EQ(options.streams.size(), 3u);
  const StreamOptions& first = options.streams[0];
  EXPECT_EQ(first.rate, 8000u);
  EXPECT_EQ(first.channels, 1u);
  EXPECT_EQ(first.bits, 24);
  EXPECT_EQ(first.seconds, 2.0);
  EXPECT_EQ(first.start, 0.5);
  EXPECT_EQ(first.gain, 1.0);
  EXPECT_TRUE(first.marked);
  // sine:1000 parses into a sine signal whose from is 1000.
  ASSERT_TRUE(first.signal.has_value());
  EXPECT_EQ(first.signal->kind, signals::SignalKind::kSine);
  EXPECT_EQ(first.signal->from, 1000.0);
  // Neither later source inherits the first one's settings; bits and seconds are left unset rather
  // than given a default.
  for (const StreamOptions& later : {options.streams[1], options.streams[2]}) {
    EXPECT_EQ(later.rate, kDefaultRate);
    EXPECT_EQ(later.channels, kDefaultChannels);
    EXPECT_FALSE(later.bits.has_value());
    EXPECT_FALSE(later.seconds.has_value());
    EXPECT_EQ(later.start, 0.0);
    EXPECT_EQ(later.gain, kDefaultGain);
    EXPECT_FALSE(later.marked);
  }
  EXPECT_EQ(options.streams[1].signal->kind, signals::SignalKind::kNoise);
  // take.flac, which is no generator, becomes a source with no signal, kept as written.
  EXPECT_FALSE(options.streams[2].signal.has_value());
  EXPECT_EQ(options.streams[2].source, "take.flac");
  EXPECT_TRUE(options.singleThread);
  EXPECT_EQ(options.modeFlag, -3);
  EXPECT_EQ(options.plugin, "probe.so");
  EXPECT_EQ(options.blockMilliseconds, 20u);
  EXPECT_EQ(options.unloadAt, 1.5);
}

// A budget of a quarter millisecond is kept as a fraction. --latency-budget-from is accepted
// before both the budget and the first source, since it is refused only when no budget is given at
// all.
TEST(HostOptions, LatencyBudgetInFractionsOfAMillisecondAndItsStartAnywhere) {
  const HostOptions options = ParseHostOptions(
      {"--latency-budget-from", "0.05", "noise", "--latency-budget", "0.25", "chord"});
  EXPECT_EQ(options.latencyBudget, 0.25);
  EXPECT_EQ(options.latencyBudgetFrom, 0.05);
  EXPECT_EQ(options.streams.size(), 2u);
}

// Both priority names parse, whether before a source or after the last one.
TEST(HostOptions, AudioPriorityTakesEitherNameAnywhere) {
  EXPECT_EQ(ParseHostOptions({"--audio-priority", "realtime", "noise"}).audioPriority,
            AudioPriority::kRealtime);
  EXPECT_EQ(ParseHostOptions({"noise", "--audio-priority", "normal"}).audioPriority,
            AudioPriority::kNormal);
}

// --id, --stall-at, --pause and --block-fault bind to the next source like the other stream
// options; --pause splits 2:3.5 at the colon into an AT of 2 and SECONDS of 3.5.
TEST(HostOptions, FaultOptionsApplyToTheNextSourceOnly) {
  const HostOptions options =
      ParseHostOptions({"--id", "7", "--stall-at", "1.5", "--pause", "2:3.5", "--block-fault",
                        "no-right", "noise", "--block-fault", "empty", "chord", "melody"});
  ASSERT_EQ(options.streams.size(), 3u);
  const StreamOptions& first = options.streams[0];
  EXPECT_EQ(first.id, 7u);
  EXPECT_EQ(first.stallAt, 1.5);
  ASSERT_TRUE(first.pause.has_value());
  EXPECT_EQ(first.pause->at, 2.0);
  EXPECT_EQ(first.pause->seconds, 3.5);
  EXPECT_EQ(first.blockFault, BlockFault::kNoRight);
  // chord gets its own --block-fault, not the one given before noise.
  EXPECT_EQ(options.streams[1].blockFault, BlockFault::kEmpty);
  const StreamOptions& last = options.streams[2];
  // melody, with no options before it, has every fault option unset.
  EXPECT_FALSE(last.id.has_value());
  EXPECT_FALSE(last.stallAt.has_value());
  EXPECT_FALSE(last.pause.has_value());
  EXPECT_EQ(last.blockFault, BlockFault::kNone);
}

// A lone source gives every global default: 10 ms blocks, normal priority, mode 0, no plugin, no
// unload time, no latency budget, and a budget start of 0.
TEST(HostOptions, DefaultsWithoutOptions) {
  const HostOptions options = ParseHostOptions({"melody"});
  EXPECT_FALSE(options.plugin.has_value());
  EXPECT_EQ(options.blockMilliseconds, 10u);
  EXPECT_FALSE(options.singleThread);
  EXPECT_EQ(options.audioPriority, AudioPriority::kNormal);
  EXPECT_EQ(options.modeFlag, 0);
  EXPECT_FALSE(options.unloadAt.has_value());
  EXPECT_FALSE(options.latencyBudget.has_value());
  EXPECT_EQ(options.latencyBudgetFrom, 0.0);
  ASSERT_EQ(options.streams.size(), 1u);
  EXPECT_EQ(options.streams[0].signal->kind, signals::SignalKind::kMelody);
  // --help is set even with an unknown option after it, which would otherwise be refused as in the
  // unknown_option case.
  EXPECT_TRUE(ParseHostOptions({"noise", "--help", "--bogus"}).help);
}

}  // namespace
}  // namespace zel5::host
