// The built zel5-host against the probe plug-in: what it hands, in which
// blocks, from which threads at which priority, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/host_process.h"
#include "host/probe_log.h"
#include "platform/environment.h"
#include "tools/scratch_dir.h"
#include "tools/wav_bytes.h"
#include "zel5-signal/signal_tool.h"

namespace zel5::host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture for running the built host against the probe plug-in: each test owns a scratch
// directory, and every file the host or probe writes (probe log, runtime files, stderr) is kept in
// it, so tests do not see one another's output.
class HostRun : public ::testing::Test {
 protected:
  // Runs before every test. The probe log and runtime directory are pointed into this test's
  // scratch directory, and the fault and hold variables are cleared so a value set by an earlier
  // test in this process does not reach the next host started.
  void SetUp() override {
    platform::SetEnvironmentValue("ZEL5_PROBE_LOG", scratch_.Path("probe.log"));
    platform::SetEnvironmentValue("ZEL5_RUNTIME_DIR", scratch_.Path(""));
    platform::SetEnvironmentValue("ZEL5_PROBE_FAULT", std::nullopt);
    platform::SetEnvironmentValue("ZEL5_PROBE_HOLD", std::nullopt);
    platform::SetEnvironmentValue("ZEL5_PROBE_HOLD_MS", std::nullopt);
  }

  // Takes args by value so the plug-in option can be put in front without touching the caller's
  // vector; stderr goes to err.txt in the scratch directory, overwritten by each run.
  HostResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", ZEL5_PROBE_MODULE});
    return RunHost(args, scratch_.Path("err.txt"));
  }

  // Reads the probe log afresh on each call, so call it after the run whose log is wanted; holding
  // the result keeps that run's view.
  ProbeLog Log() const { return ReadProbeLog(scratch_.Path("probe.log")); }

  // One channel of what zel5-signal writes for these options.
  static std::vector<double> Signal(std::vector<std::string> args, int channels, int channel) {
    // The trailing "-" makes zel5-signal write its samples to out instead of a file, and they are
    // read back from out.str() below.
    args.insert(args.end(), {"--channels", std::to_string(channels), "-"});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tools::RunSignalTool(args, out, err), 0) << err.str();
    // The bytes written to out are taken as interleaved doubles, one per channel per frame.
    const std::vector<double> interleaved = tools::testing::Float64Values(out.str());
    std::vector<double> samples;
    // Steps across the interleaved frames: with channels 2 and channel 1 this reads indices 1, 3,
    // 5 and so on.
    for (std::size_t i = channel; i < interleaved.size(); i += channels) {
      samples.push_back(interleaved[i]);
    }
    return samples;
  }

  tools::testing::ScratchDir scratch_;
};

// Returns events.size() when the event is absent, so comparisons with it still compile but place a
// missing event after everything.
std::size_t IndexOf(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) - events.begin();
}

// Counts back from the end: for {a, b, a} and a, found is one step in, rend - found is 3, less 1
// gives index 2. When the event is absent found is rend, and the result wraps to the largest
// size_t.
std::size_t LastIndexOf(const std::vector<std::string>& events, const std::string& event) {
  const auto found = std::find(events.rbegin(), events.rend(), event);
  return events.rend() - found - 1;
}

// The host's lines up to the latency report, which comes last.
std::vector<std::string> EventLines(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (const std::string& line : lines) {
    // Stops at the first latency line, relying on the report coming after every event line;
    // anything past it is dropped.
    if (line.starts_with("zel5-host: latency ")) {
      break;
    }
    events.push_back(line);
  }
  return events;
}

// Every stream closed exactly once, after its last buffer; the filter's
// slot 0 and the unload come last of all.
void ExpectOrderlyEnd(const ProbeLog& log, const std::set<std::uint32_t>& streams) {
  // Events are taken once and searched per stream; only streams listed in the set are checked, so
  // a stream left open must be left out by the caller.
  const std::vector<std::string> events = log.Events();
  for (const std::uint32_t id : streams) {
    const std::string closed = "closed " + std::to_string(id);
    EXPECT_EQ(std::count(events.begin(), events.end(), closed), 1) << closed;
    const std::string buffer = "buffer " + std::to_string(id);
    // The order check is made only for streams that got at least one buffer; a stream closed
    // before any buffer passes on the count alone.
    if (std::count(events.begin(), events.end(), buffer) > 0) {
      EXPECT_LT(LastIndexOf(events, buffer), IndexOf(events, closed)) << closed;
    }
  }
  // Guarded so the two indexed reads below cannot run on a log with fewer than two events.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "destructor 1");
  EXPECT_EQ(events.back(), "unload");
}

// What one stream of the generator test expects. blockFrames is the 7 ms block at the stream's
// rate rounded to whole frames, for example 22050 × 0.007 = 154.35 to 154 and 44100 × 0.007 =
// 308.7 to 309; frames is the stream's length, for example 22050 × 0.05 = 1102.5 to 1103.
struct Generated {
  std::vector<std::string> signalArgs;  // zel5-signal's, --channels aside
  std::string source;
  int channels;
  int bits;
  std::uint32_t rate;
  std::uint32_t blockFrames;  // at --block 7
  std::uint32_t frames;
};

// Five generated streams in one run, each checked for format, block lengths and samples against
// what zel5-signal writes for the same options.
TEST_F(HostRun, GeneratorsHandZel5SignalsSamplesInBlocksOfTheRoundedLength) {
  const std::vector<Generated> streams = {
      {{"--rate", "8000", "--seconds", "0.1", "--signal", "sine:1000"},
       "sine:1000",
       2,
       16,
       8000,
       56,
       800},
      {{"--rate", "22050", "--seconds", "0.05", "--signal", "sweep:20-5000", "--gain", "0.8"},
       "sweep:20-5000",
       1,
       16,
       22050,
       154,
       1103},
      {{"--rate", "11025", "--seconds", "0.08", "--signal", "noise"},
       "noise",
       3,
       24,
       11025,
       77,
       882},
      {{"--rate", "44100", "--seconds", "0.02", "--signal", "chord"},
       "chord",
       2,
       16,
       44100,
       309,
       882},
      {{"--rate", "8000", "--seconds", "0.3", "--signal", "melody", "--gain", "1"},
       "melody",
       1,
       16,
       8000,
       56,
       2400},
  };
  // --block 7 comes once, ahead of every stream, so it sets the block length for all five.
  std::vector<std::string> args = {"--block", "7"};
  for (const Generated& stream : streams) {
    // Copies zel5-signal's option pairs except --signal, because the host takes the signal as the
    // source word pushed last.
    for (std::size_t i = 0; i + 1 < stream.signalArgs.size(); i += 2) {
      const std::string& name = stream.signalArgs[i];
      if (name != "--signal") {
        args.insert(args.end(), {name, stream.signalArgs[i + 1]});
      }
    }
    args.insert(args.end(), {"--channels", std::to_string(stream.channels)});
    // --bits is passed only when it differs from 16, so the 16-bit streams also check that 16 is
    // what the host uses unasked.
    if (stream.bits != 16) {
      args.insert(args.end(), {"--bits", std::to_string(stream.bits)});
    }
    // The source word ends each stream's options; the next stream's options follow it.
    args.push_back(stream.source);
  }
  const HostResult result = Run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  // The last line before the latency report is the unload, so the host announced nothing after
  // taking the plug-in out.
  EXPECT_EQ(EventLines(result.lines).back(), "zel5-host: plug-in unloaded");
  // Only stream 1's open and close lines are checked word for word; the other streams are checked
  // through the probe log.
  EXPECT_THAT(result.lines,
              ::testing::Contains("zel5-host: stream 1 open: sine:1000, 8000 Hz, 2 channels, 16 "
                                  "bits, 0.100 s"));
  EXPECT_THAT(result.lines, ::testing::Contains("zel5-host: stream 1 closed after 0.100 s"));

  const ProbeLog log = Log();
  ASSERT_GE(log.lines.size(), 2u);
  // The probe's first two log lines show the mode it was created with (0 when --mode is not given)
  // and that it made a processor before any stream.
  EXPECT_EQ(log.lines[0], "mode 0");
  EXPECT_EQ(log.lines[1], "processor 0");
  // Stream ids count from 1 in command-line order, so streams[id - 1] is the options that made
  // stream id.
  for (std::uint32_t id = 1; id <= streams.size(); ++id) {
    const Generated& stream = streams[id - 1];
    SCOPED_TRACE(stream.source);
    const std::vector<ProbeBuffer> buffers = log.BuffersOf(id);
    ASSERT_FALSE(buffers.empty());
    std::uint32_t frames = 0;
    for (std::size_t b = 0; b < buffers.size(); ++b) {
      EXPECT_EQ(buffers[b].rate, stream.rate);
      EXPECT_EQ(buffers[b].channels, stream.channels);
      EXPECT_EQ(buffers[b].bits, stream.bits);
      EXPECT_EQ(buffers[b].mark, 0);
      // Every block but the last has the full block length, and the last holds what is left:
      // stream 2 has 1103 frames, 7 blocks of 154 make 1078, so the last has 25; stream 1 has 800,
      // 14 blocks of 56 make 784, so the last has 16.
      if (b + 1 < buffers.size()) {
        EXPECT_EQ(buffers[b].frames, stream.blockFrames) << "block " << b;
      } else {
        EXPECT_EQ(buffers[b].frames, stream.frames - frames) << "the last block";
      }
      frames += buffers[b].frames;
    }
    EXPECT_EQ(frames, stream.frames);
    // The probe logs only the left and right channels, and the expected samples come from
    // zel5-signal run with at most two channels, so the three-channel stream must match a
    // two-channel signal in its first two.
    const int signalChannels = std::min(stream.channels, 2);
    EXPECT_EQ(log.Channel(id, false), Signal(stream.signalArgs, signalChannels, 0));
    // A mono stream logs no right channel at all rather than a copy of the left.
    if (stream.channels == 1) {
      EXPECT_TRUE(log.Channel(id, true).empty());
    } else {
      EXPECT_EQ(log.Channel(id, true), Signal(stream.signalArgs, signalChannels, 1));
    }
  }
  // All five streams must be closed once, after their last buffer, and the unload comes last.
  ExpectOrderlyEnd(log, {1, 2, 3, 4, 5});
}

// The same two streams are run twice, with and without --single-thread, and the two probe logs are
// compared.
TEST_F(HostRun, SingleThreadHandsTheSameSamplesFromOneThread) {
  const std::vector<std::string> streams = {"--rate", "8000",  "--seconds", "0.1",  "sine:440",
                                            "--rate", "11025", "--seconds", "0.15", "noise"};
  // The first log is read before the second run starts, so threaded keeps the default run's
  // buffers.
  ASSERT_EQ(Run(streams).status, 0);
  const ProbeLog threaded = Log();
  std::vector<std::string> single = streams;
  single.push_back("--single-thread");
  ASSERT_EQ(Run(single).status, 0);
  const ProbeLog one = Log();

  // Samples must match between the runs, and the left channel must be non-empty so the match is
  // not between two empty channels.
  for (const std::uint32_t id : {1u, 2u}) {
    EXPECT_EQ(one.Channel(id, false), threaded.Channel(id, false)) << id;
    EXPECT_EQ(one.Channel(id, true), threaded.Channel(id, true)) << id;
    EXPECT_FALSE(one.Channel(id, false).empty());
  }
  // Collects the thread name the probe logged for each buffer of one stream.
  const auto threadsOf = [](const ProbeLog& log, std::uint32_t id) {
    std::set<std::string> threads;
    for (const ProbeBuffer& buffer : log.BuffersOf(id)) {
      threads.insert(buffer.thread);
    }
    return threads;
  };
  // By default each stream plays from a single thread of its own, and the two streams use
  // different threads.
  EXPECT_EQ(threadsOf(threaded, 1).size(), 1u);
  EXPECT_EQ(threadsOf(threaded, 2).size(), 1u);
  EXPECT_NE(threadsOf(threaded, 1), threadsOf(threaded, 2));
  // With --single-thread both streams share the same single thread.
  EXPECT_EQ(threadsOf(one, 1), threadsOf(one, 2));
  ExpectOrderlyEnd(one, {1, 2});
}

// Stream 1 starts at 0.3 s, stream 2 at the default start with --mark, and stream 3 at 0.15 s;
// --mode 7 comes before any stream and reaches the probe as its mode.
TEST_F(HostRun, StartOrdersTheFirstBlocksMarkAndModeReachThePlugin) {
  const HostResult result =
      Run({"--mode", "7", "--start", "0.3", "--seconds", "0.05", "sine:440", "--mark", "--seconds",
           "0.05", "noise", "--start", "0.15", "--seconds", "0.05", "chord"});
  ASSERT_EQ(result.status, 0) << result.err;
  const ProbeLog log = Log();
  EXPECT_EQ(log.lines[0], "mode 7");
  std::vector<std::uint32_t> firstBlocks;
  for (const ProbeBuffer& buffer : log.buffers) {
    // Records each stream the first time one of its buffers appears, giving the order in which
    // streams first played.
    if (std::find(firstBlocks.begin(), firstBlocks.end(), buffer.stream) == firstBlocks.end()) {
      firstBlocks.push_back(buffer.stream);
    }
    // Only the marked stream's buffers carry mark 1; the others carry 0.
    EXPECT_EQ(buffer.mark, buffer.stream == 2 ? 1 : 0) << "stream " << buffer.stream;
  }
  // The order follows the start times, 0 then 0.15 then 0.3 s, not the command-line order.
  EXPECT_THAT(firstBlocks, ElementsAre(2u, 3u, 1u));
  // A generated stream with no rate, channels or bits given opens at 44100 Hz, 2 channels and 16
  // bits.
  EXPECT_THAT(result.lines, ::testing::Contains(HasSubstr("stream 2 open: noise, 44100 Hz, 2 "
                                                          "channels, 16 bits, 0.050 s, marked")));
  ExpectOrderlyEnd(log, {1, 2, 3});
}

TEST_F(HostRun, FileSamplesAreOverFullScaleAndCutToSeconds) {
  // 400 interleaved 16-bit samples make 200 stereo frames, 0.025 s at 8000 Hz, spread over the
  // whole 16-bit range by the stepping formula.
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 400; ++i) {
    samples.push_back(static_cast<std::int16_t>((i * 2579) % 65536 - 32768));
  }
  // The first frame is set to the two extremes so the scaling is checked at -32768 and 32767.
  samples[0] = -32768;
  samples[1] = 32767;
  const std::string path = scratch_.Path("take.wav");
  tools::testing::WriteFileBytes(path, tools::testing::PcmWav(2, 8000, samples));

  // The same file is opened twice: as it is, and cut to 0.015 s with --bits 8.
  const HostResult result = Run({path, "--seconds", "0.015", "--bits", "8", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // The open line gives the format read from the file, not any given on the command line.
  EXPECT_THAT(result.lines, ::testing::Contains("zel5-host: stream 1 open: " + path +
                                                ", 8000 Hz, 2 channels, 16 bits, 0.025 s"));
  const ProbeLog log = Log();
  std::vector<std::uint32_t> blocks;
  for (const ProbeBuffer& buffer : log.BuffersOf(1)) {
    blocks.push_back(buffer.frames);
    EXPECT_EQ(buffer.rate, 8000u);
    EXPECT_EQ(buffer.channels, 2);
    EXPECT_EQ(buffer.bits, 16);
  }
  // Blocks of 80 frames (10 ms at 8000 Hz) cover the 200 frames as 80 + 80 + 40.
  EXPECT_THAT(blocks, ElementsAre(80u, 80u, 40u));
  const std::vector<double> left = log.Channel(1, false);
  const std::vector<double> right = log.Channel(1, true);
  ASSERT_EQ(left.size(), 200u);
  ASSERT_EQ(right.size(), 200u);
  for (std::size_t i = 0; i < 200; ++i) {
    // Each sample is its integer value over 32768: -32768 gives exactly -1.0 and 32767 gives
    // 32767/32768, just below 1.
    EXPECT_EQ(left[i], samples[2 * i] / 32768.0) << i;
    EXPECT_EQ(right[i], samples[2 * i + 1] / 32768.0) << i;
  }
  const std::vector<double> cut = log.Channel(2, false);
  // 0.015 s at 8000 Hz is 120 frames, so the cut stream is the first 120 frames of the full one.
  EXPECT_EQ(cut, std::vector<double>(left.begin(), left.begin() + 120));
  // --bits 8 reaches the probe as the buffer's bits, while the samples equal the 16-bit stream's
  // exactly.
  EXPECT_EQ(log.BuffersOf(2).front().bits, 8);
  ExpectOrderlyEnd(log, {1, 2});
}

// Two 30-second streams play and a third is due only at 60 s; the host is stopped from outside
// once both have opened.
TEST_F(HostRun, TerminateClosesEveryOpenStreamAndUnloadsUserSignalIsIgnored) {
  std::vector<std::string> lines;
  int status = -1;
  {
    HostProcess host({"--plugin", ZEL5_PROBE_MODULE, "--seconds", "30", "sine:440", "--seconds",
                      "30", "noise", "--start", "60", "chord"},
                     scratch_.Path("err.txt"));
    int opened = 0;
    // Reads stdout until both streams have announced they are open; if stdout ends first the loop
    // stops and the assertion below fails.
    for (std::string line; opened < 2 && host.ReadLine(line);) {
      lines.push_back(line);
      // The bool adds 1 for each line that announces an open stream.
      opened += line.find(" open: ") != std::string::npos;
    }
    ASSERT_EQ(opened, 2);
    // A user request changes nothing: the host goes on until told to stop.
    host.SignalUser();
    // Terminate follows the user signal, so the run's output shows the host still playing when the
    // stop request comes.
    host.Terminate();
    // Reads stdout to its end so that the shutdown lines and the latency report are all collected
    // before waiting.
    for (std::string line; host.ReadLine(line);) {
      lines.push_back(line);
    }
    status = host.Wait();
  }
  // A terminate request ends the host with status 0, not as a failure.
  EXPECT_EQ(status, 0);
  // The stream due at 60 s is never mentioned among the event lines, so it was never opened.
  EXPECT_THAT(EventLines(lines), ::testing::Not(::testing::Contains(HasSubstr("stream 3"))));
  EXPECT_THAT(lines, ::testing::Contains("zel5-host: stopping on terminate request"));
  EXPECT_EQ(EventLines(lines).back(), "zel5-host: plug-in unloaded");
  const ProbeLog log = Log();
  EXPECT_TRUE(log.BuffersOf(3).empty());
  // A stream that never opened gets no close either, so it is left out of the orderly-end check.
  EXPECT_THAT(log.Events(), ::testing::Not(::testing::Contains("closed 3")));
  ExpectOrderlyEnd(log, {1, 2});
}

// The plug-in is taken out at 0.3 s while two 30-second streams still play, and a third stream is
// due only at 60 s.
TEST_F(HostRun, UnloadAtTakesThePluginOutWithoutClosingTheStreamsThatPlay) {
  const HostResult result = Run({"--unload-at", "0.3", "--seconds", "30", "sine:440", "--seconds",
                                 "30", "noise", "--start", "60", "chord"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.lines,
              ::testing::Contains("zel5-host: taking the plug-in out while its streams play"));
  EXPECT_THAT(result.lines, ::testing::Contains(HasSubstr("stream 1 left open after")));
  EXPECT_THAT(EventLines(result.lines), ::testing::Not(::testing::Contains(HasSubstr("stream 3"))));
  EXPECT_EQ(EventLines(result.lines).back(), "zel5-host: plug-in unloaded");
  const ProbeLog log = Log();
  EXPECT_FALSE(log.BuffersOf(1).empty());
  EXPECT_FALSE(log.BuffersOf(2).empty());
  const std::vector<std::string> events = log.Events();
  // No stream is closed at all: the plug-in is unloaded with its streams still open, yet its
  // destructor and the unload still come last.
  EXPECT_THAT(events, ::testing::Not(::testing::Contains(HasSubstr("closed"))));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "destructor 1");
  EXPECT_EQ(events.back(), "unload");
}

// --id 9 names only the first stream; the next four keep their position numbers 2 to 5.
TEST_F(HostRun, FaultOptionsReachThePluginAsGiven) {
  // 309 frames a block at 44100 Hz and 7 ms.
  const HostResult result = Run({"--block",  "7",         "--id", "9",     "--block-fault",
                                 "empty",    "--seconds", "0.05", "noise", "--block-fault",
                                 "no-left",  "--seconds", "0.05", "noise", "--block-fault",
                                 "no-right", "--seconds", "0.05", "noise", "--stall-at",
                                 "0.02",     "--seconds", "0.1",  "noise", "--pause",
                                 "0.02:0.2", "--seconds", "0.05", "noise"});
  ASSERT_EQ(result.status, 0) << result.err;
  const ProbeLog log = Log();
  const std::vector<ProbeBuffer> empty = log.BuffersOf(9);
  // 0.05 s at 44100 Hz is 2205 frames; 7 blocks of 309 make 2163, so an eighth block holds 42.
  // Each real block follows an empty one, giving 16 buffers.
  ASSERT_EQ(empty.size(), 16u) << "8 blocks, each after one of 0 frames";
  for (std::size_t i = 0; i < empty.size(); ++i) {
    // Even-numbered buffers are the empty ones; odd-numbered ones carry frames.
    EXPECT_EQ(empty[i].frames == 0, i % 2 == 0) << i;
  }
  // no-left hands buffers with no left channel but a full right one, and no-right the opposite.
  for (const ProbeBuffer& buffer : log.BuffersOf(2)) {
    EXPECT_TRUE(buffer.left.empty());
    EXPECT_EQ(buffer.right.size(), buffer.frames);
  }
  for (const ProbeBuffer& buffer : log.BuffersOf(3)) {
    EXPECT_EQ(buffer.left.size(), buffer.frames);
    EXPECT_TRUE(buffer.right.empty());
  }
  // Three blocks of 309 frames reach 927 frames, 0.02102 s, the first point at or past 0.02 s;
  // that is the 0.021 s the host reports.
  EXPECT_EQ(log.BuffersOf(4).size(), 3u) << "stalled after the block that reaches 0.02 s";
  EXPECT_THAT(result.lines, ::testing::Contains("zel5-host: stream 4 stalled after 0.021 s"));
  EXPECT_THAT(result.lines, ::testing::Contains("zel5-host: stream 4 left open after 0.021 s"));
  // A stalled stream is left open, never closed, so it is left out of the orderly-end check.
  EXPECT_THAT(log.Events(), ::testing::Not(::testing::Contains("closed 4")));
  EXPECT_THAT(result.lines, ::testing::Contains("zel5-host: stream 5 thread pausing for 0.200 s"));
  // The whole left channel of the paused stream must equal zel5-signal's two-channel noise at gain
  // 0.5, so the pause dropped or changed no sample.
  EXPECT_EQ(
      log.Channel(5, false),
      Signal({"--rate", "44100", "--seconds", "0.05", "--signal", "noise", "--gain", "0.5"}, 2, 0))
      << "every block after the pause";
  ExpectOrderlyEnd(log, {9, 2, 3, 5});
}

// Two streams at 8000 Hz with the default 10 ms blocks: 800 frames make 10 buffer calls for stream
// 1, and 400 frames make 5 for stream 5.
TEST_F(HostRun, LatencyReportFollowsTheUnloadWithALinePerStreamAndTheJsonLast) {
  const HostResult result =
      Run({"--rate", "8000", "--seconds", "0.1", "sine:440", "--id", "5", "--rate", "8000",
           "--channels", "1", "--seconds", "0.05", "noise"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t report = EventLines(result.lines).size();
  // The report is exactly seven lines after the event lines: one per stream, the all-streams line,
  // the longest calls, the closes, the unload and the JSON.
  ASSERT_EQ(result.lines.size(), report + 7);
  const std::vector<std::string> lines(result.lines.begin() + report, result.lines.end());
  // 80 frames a block at 8000 Hz and 10 ms.
  EXPECT_THAT(lines[0], ::testing::StartsWith("zel5-host: latency of stream 1 (sine:440, 8000 Hz, "
                                              "2 channels, 16 bits): 10 buffer calls, p50 "));
  EXPECT_THAT(lines[1], ::testing::StartsWith("zel5-host: latency of stream 5 (noise, 8000 Hz, 1 "
                                              "channel, 16 bits): 5 buffer calls, p50 "));
  EXPECT_THAT(lines[2],
              ::testing::StartsWith("zel5-host: latency of all streams: 15 buffer calls, p50 "));
  EXPECT_THAT(lines[3], ::testing::StartsWith("zel5-host: latency of the longest buffer calls "));
  EXPECT_THAT(lines[4], ::testing::StartsWith("zel5-host: latency of the closes: longest "));
  EXPECT_THAT(lines[5], ::testing::StartsWith("zel5-host: latency of the unload: "));
  // With no options for them, the JSON gives normal priority and a slow-call mark of 1 ms in
  // nanoseconds.
  EXPECT_THAT(lines[6],
              ::testing::StartsWith(R"(zel5-host: latency json {"audio_priority":"normal",)"
                                    R"("slow_call_ns":1000000,)"
                                    R"("streams":[{"id":1,"source":"sine:440",)"));
  // Without --latency-budget the JSON's last field is a null budget.
  EXPECT_THAT(lines[6], ::testing::EndsWith(R"("budget":null})"));
}

// Realtime raises every playback thread to SCHED_FIFO where the system
// allows it (root or CAP_SYS_NICE), else one line says why and they play
// as normal; the report states which.
struct PlayedPriority {
  const char* name;
  std::vector<std::string> options;
  bool realtime;  // asked for
};

class HostAudioPriority : public HostRun, public ::testing::WithParamInterface<PlayedPriority> {};

// Two streams of 400 frames each make 10 buffers of 80 frames, all of which must come from threads
// of one scheduling.
TEST_P(HostAudioPriority, EveryBufferComesFromAThreadAtThePriorityTheReportStates) {
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {"--rate", "8000", "--seconds", "0.05", "sine:440", "--rate", "8000",
                           "--seconds", "0.05", "noise"});
  const HostResult result = Run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  // Counts lines saying the system refused realtime priority.
  const auto refusals =
      std::count_if(result.lines.begin(), result.lines.end(), [](const auto& line) {
        return line.starts_with(
            "zel5-host: playback threads at normal priority: the system refused ");
      });
  // Such a line may appear at most once, and only when realtime was asked for.
  ASSERT_LE(refusals, GetParam().realtime ? 1 : 0);
  // Realtime is expected only when it was asked for and not refused, so this test passes both with
  // and without the right to raise priority.
  const bool realtime = GetParam().realtime && refusals == 0;
  // The probe logs each thread as policy/priority: SCHED_FIFO at 50 for realtime, SCHED_OTHER at 0
  // for normal.
  const std::string scheduling =
      realtime ? std::to_string(SCHED_FIFO) + "/50" : std::to_string(SCHED_OTHER) + "/0";
  const ProbeLog log = Log();
  ASSERT_EQ(log.buffers.size(), 10u);
  for (const ProbeBuffer& buffer : log.buffers) {
    EXPECT_EQ(buffer.scheduling, scheduling) << "stream " << buffer.stream;
  }
  const std::string name = realtime ? "realtime" : "normal";
  // The all-streams line and the JSON both name the priority actually used.
  EXPECT_THAT(result.lines,
              ::testing::Contains(::testing::AllOf(
                  ::testing::StartsWith("zel5-host: latency of all streams: "),
                  ::testing::EndsWith("; playback threads at " + name + " priority"))));
  EXPECT_THAT(result.lines, ::testing::Contains(::testing::StartsWith(
                                "zel5-host: latency json {\"audio_priority\":\"" + name + "\",")));
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, HostAudioPriority,
    ::testing::Values(
        PlayedPriority{"normal_by_default", {}, false},
        PlayedPriority{"realtime_thread_each", {"--audio-priority", "realtime"}, true},
        PlayedPriority{
            "realtime_single_thread", {"--audio-priority", "realtime", "--single-thread"}, true}),
    [](const ::testing::TestParamInfo<PlayedPriority>& info) { return info.param.name; });

// One call of the probe held 150 ms against a budget of 100 ms, far above
// what a call takes under a sanitizer on a busy machine: the host says
// which, how long and when, or keeps quiet when the budget starts after it.
struct HeldCall {
  // name becomes the test's name.
  const char* name;
  const char* call;  // as ZEL5_PROBE_HOLD names it
  std::vector<std::string> budgetFrom;
  int status;
  // The line naming it starts with start and ends with end; the hold in
  // milliseconds follows took and, where it has one, the call's time in
  // seconds follows at.
  std::string start;
  std::string end;
  std::string took;
  std::string at;
  bool onStderr;
  // The soonest time in seconds that may follow at in the line; it is checked only when at is not
  // empty.
  double earliest;  // when the call is due, at the soonest
};

// The number right after marker's first place in text.
double NumberAfter(const std::string& text, const std::string& marker) {
  // Gives -1 when the marker is absent, which fails the GE checks that use it; std::stod reads the
  // leading number and ignores what follows, and throws if no number follows.
  const std::size_t found = text.find(marker);
  return found == std::string::npos ? -1.0 : std::stod(text.substr(found + marker.size()));
}

class HostLatencyBudget : public HostRun, public ::testing::WithParamInterface<HeldCall> {};

// The probe holds the named call 150 ms against a 100 ms budget, with two 0.1-second streams at
// 8000 Hz.
TEST_P(HostLatencyBudget, NamesTheCallOverItAndExitsWithOne) {
  const HeldCall& held = GetParam();
  platform::SetEnvironmentValue("ZEL5_PROBE_HOLD", held.call);
  platform::SetEnvironmentValue("ZEL5_PROBE_HOLD_MS", "150");
  std::vector<std::string> args = {"--latency-budget", "100"};
  args.insert(args.end(), held.budgetFrom.begin(), held.budgetFrom.end());
  args.insert(args.end(), {"--rate", "8000", "--seconds", "0.1", "sine:440", "--rate", "8000",
                           "--seconds", "0.1", "noise"});
  const HostResult result = Run(args);
  // Exits 1 when a call is over the budget, and 0 when the held call comes before the budget
  // starts.
  EXPECT_EQ(result.status, held.status) << result.err;
  std::vector<std::string> lines = result.lines;
  // For calls over the budget the line is looked for on stderr, which must then hold that single
  // line and nothing else.
  if (held.onStderr) {
    std::istringstream err(result.err);
    lines.clear();
    for (std::string line; std::getline(err, line);) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), 1u) << result.err;
  }
  // The line wanted is the one that starts with start and ends with end, among stdout lines or the
  // stderr line.
  const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& text) {
    return text.starts_with(held.start) && text.ends_with(held.end);
  });
  ASSERT_NE(line, lines.end()) << held.start << "\n" << ::testing::PrintToString(lines);
  // The hold's own time must show at least the 150 ms the probe held.
  EXPECT_GE(NumberAfter(*line, held.took), 150.0) << *line;
  if (!held.at.empty()) {
    EXPECT_GE(NumberAfter(*line, held.at), held.earliest) << *line;
  }
}

// Three calls over the budget (a buffer call, a close, the unload) and one buffer call held before
// the budget starts. The close of stream 1 comes no sooner than its 0.1 s length, and the unload
// line gives no time; the first block being due at 0 explains earliest 0. 20 buffer calls is 10
// blocks for each stream.
INSTANTIATE_TEST_SUITE_P(
    Calls, HostLatencyBudget,
    ::testing::Values(
        // The third block of stream 2 is due at 0.02 s.
        HeldCall{"buffer_call",
                 "buffer 2 3",
                 {},
                 1,
                 "zel5-host: 1 buffer call over the latency budget of 100.000 ms, the longest ",
                 " s",
                 "the longest ",
                 "stream 2 at ",
                 true,
                 0.02},
        HeldCall{"close",
                 "closed 1",
                 {},
                 1,
                 "zel5-host: 1 stream close over the latency budget of 100.000 ms, the longest ",
                 " s",
                 "the longest ",
                 "stream 1 at ",
                 true,
                 0.1},
        HeldCall{"unload",
                 "destructor",
                 {},
                 1,
                 "zel5-host: the unload took ",
                 " ms, over the latency budget of 100.000 ms",
                 "the unload took ",
                 "",
                 true,
                 0.0},
        // Held in the first block, before the budget starts: reported,
        // not held against it.
        HeldCall{"buffer_call_before_the_budget_starts",
                 "buffer 1 1",
                 {"--latency-budget-from", "0.05"},
                 0,
                 "zel5-host: latency of all streams: 20 buffer calls, ",
                 "",
                 ", longest ",
                 "(stream 1 at ",
                 false,
                 0.0}),
    [](const ::testing::TestParamInfo<HeldCall>& info) { return info.param.name; });

// The CPU time of each buffer call is its thread's own work: never more
// than the call took, and a call held 150 ms in a sleep works far less.
TEST_F(HostRun, CpuTimeOfTheBufferCallsStaysWithinTheirTimeAndLeavesASleepOut) {
  // Stream 1's third buffer call is held 150 ms, with no budget, so the run still exits 0.
  platform::SetEnvironmentValue("ZEL5_PROBE_HOLD", "buffer 1 3");
  platform::SetEnvironmentValue("ZEL5_PROBE_HOLD_MS", "150");
  const HostResult result = Run({"--rate", "8000", "--seconds", "0.1", "sine:440", "--rate", "8000",
                                 "--seconds", "0.1", "noise"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The all-streams line names the 1 ms slow-call mark and then gives the CPU-time figures.
  EXPECT_THAT(result.lines, ::testing::Contains(::testing::AllOf(
                                ::testing::StartsWith("zel5-host: latency of all streams: "),
                                HasSubstr(" over 1 ms; cpu p50 "))));
  const auto json = std::find_if(result.lines.begin(), result.lines.end(), [](const auto& line) {
    return line.starts_with("zel5-host: latency json ");
  });
  ASSERT_NE(json, result.lines.end());
  // Each stream's object and the all-streams one, up to the first brace
  // that closes: the figures come before a stream's list of slow calls.
  std::vector<std::string> objects;
  // Finds stream 1's object, stream 2's object and the all-streams object in the JSON line.
  for (const char* start : {R"({"id":1,)", R"({"id":2,)", R"("all":{)"}) {
    const std::size_t at = json->find(start);
    ASSERT_NE(at, std::string::npos) << start;
    // Cuts from the start marker to the first closing brace after it, so the figures checked are
    // that object's own and not those of a nested list.
    objects.push_back(json->substr(at, json->find('}', at) - at));
  }
  for (const std::string& object : objects) {
    // The leading quote in the wall-time marker keeps "p50_ns" from matching inside "cpu_p50_ns".
    for (const std::string figure : {"p50_ns", "p99_ns", "p999_ns", "longest_ns"}) {
      const double cpu = NumberAfter(object, "\"cpu_" + figure + "\":");
      EXPECT_GE(cpu, 0.0) << figure << " in " << object;
      EXPECT_LE(cpu, NumberAfter(object, "\"" + figure + "\":")) << figure << " in " << object;
    }
  }
  // Stream 1's longest call includes the 150 ms hold (150e6 ns), while its CPU time stays below
  // 100 ms.
  EXPECT_GE(NumberAfter(objects[0], R"("longest_ns":)"), 150e6) << objects[0];
  EXPECT_LT(NumberAfter(objects[0], R"("cpu_longest_ns":)"), 100e6) << objects[0];
}

// RunHost is called directly, without --plugin, so the host picks its default module.
TEST_F(HostRun, DefaultPluginIsTheRecordModuleBesideTheProgram) {
  const HostResult result = RunHost({"--seconds", "0.02", "noise"}, scratch_.Path("err.txt"));
  ASSERT_EQ(result.status, 0) << result.err;
  // The default module is the record module file in the same directory as the host program.
  const std::filesystem::path module =
      std::filesystem::path(ZEL5_HOST_PROGRAM).parent_path() / ZEL5_RECORD_FILE;
  EXPECT_EQ(result.lines.front(), "zel5-host: plug-in loaded: " + module.string());
}

// name becomes the test's name; reason is the stderr line after the "zel5-host: " prefix.
struct PluginFault {
  const char* name;
  std::string module;
  const char* fault;  // ZEL5_PROBE_FAULT, or empty
  std::string reason;
};

class HostPluginFault : public HostRun, public ::testing::WithParamInterface<PluginFault> {};

TEST_P(HostPluginFault, ExitsBeforePlayingWithOneLineNamingTheModule) {
  // The fault is set only when one is given; SetUp has already cleared it for the other cases.
  if (*GetParam().fault != '\0') {
    platform::SetEnvironmentValue("ZEL5_PROBE_FAULT", GetParam().fault);
  }
  const HostResult result =
      RunHost({"--plugin", GetParam().module, "noise"}, scratch_.Path("err.txt"));
  // Every load failure exits with status 2, writes exactly one stderr line, nothing to stdout, and
  // no buffer reaches the probe.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "zel5-host: " + GetParam().reason + "\n");
  EXPECT_TRUE(result.lines.empty());
  EXPECT_TRUE(Log().buffers.empty());
}

// A module that cannot be loaded, one without exportdef, and the probe told to give no plug-in
// object or no stream processor.
INSTANTIATE_TEST_SUITE_P(
    Modules, HostPluginFault,
    ::testing::Values(
        PluginFault{"missing", "/nonexistent/probe.so", "",
                    "cannot load the plug-in module /nonexistent/probe.so"},
        PluginFault{"no_exportdef", ZEL5_CONF_MODULE, "",
                    std::string("the plug-in module ") + ZEL5_CONF_MODULE + " has no exportdef"},
        PluginFault{"no_object", ZEL5_PROBE_MODULE, "no-object",
                    std::string("exportdef of ") + ZEL5_PROBE_MODULE + " gave no plug-in object"},
        PluginFault{
            "no_processor", ZEL5_PROBE_MODULE, "no-processor",
            std::string("the plug-in of ") + ZEL5_PROBE_MODULE + " gave no stream processor"}),
    [](const ::testing::TestParamInfo<PluginFault>& info) { return info.param.name; });

}  // namespace
}  // namespace zel5::host::testing
