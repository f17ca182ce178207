// A long recording through the plug-in in one process, on the test clock:
// twelve streams of mixed formats join and leave, the recording pauses,
// resumes, stops and starts again, and all along every take holds exactly
// the level stream's audio of the time it ran, every stream gives the mix
// its fed audio's length at the mix rate, no ring overruns, the heap holds
// what it held after the first minutes, and a buffer call does the same work.
//
// ZEL5_SOAK_MINUTES sets how many simulated minutes run (3 unless set, the
// form ctest runs); scripts/soak runs an hour. Each minute prints a line of
// figures, the buffer calls' mean, p50, p99, p99.9 and longest time among
// them (through zel5-host's percentile piece), for a human to read: no time
// is asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/recorder_fixture.h"
#include "iir/aligned_block.h"
#include "latency/latency_histogram.h"
#include "mixer/stream_mixer.h"
#include "platform/clock.h"
#include "support/heap_probe.h"

namespace zel5::test {
namespace {

// One host block of every stream; every rate below has a whole number of
// frames in it, so each block is the same number of frames every time.
constexpr std::uint32_t kStepMs = 40;
constexpr int kStepsPerSecond = 1000 / kStepMs;
constexpr int kStepsPerMinute = 60 * kStepsPerSecond;
// Above the pump interval, so the first buffer pumps at once.
constexpr std::uint32_t kFirstTick = 1000;

constexpr int StepAt(double seconds) {
  return static_cast<int>(seconds * kStepsPerSecond + 0.5);
}

// Where in every minute a stream is open, in seconds: [from, to).
struct Presence {
  double from;
  double to;
};

struct StreamPlan {
  std::uint32_t id;
  std::uint32_t rate;
  std::int32_t channels;
  std::int32_t bits;
  // Of its sine, a multiple of 25 Hz so that every block holds whole cycles
  // and one block repeated is one continuous tone; 0 for the level stream.
  double frequency;
  std::vector<Presence> presence;
};

// The level stream is first in every step and open all the time, so it is
// the one that links up and fixes the mix format, 48000 Hz stereo, and its
// constant level runs under everything the encoder receives. A stream that
// leaves is closed after the last buffer of the step before. Streams 2 to 8
// go into 48000 Hz by an exact factor; 9 to 12 are at rates the factor
// search only approaches, which the rate correction brings to exactly
// 48000 Hz. Either way a stream's ring receives its fed frames x 48000 /
// rate, to within the one frame a rate change may round up.
const std::vector<StreamPlan>& Plans() {
  static const std::vector<StreamPlan> plans = {
      {1, 48000, 2, 16, 0, {{0, 60}}},
      {2, 96000, 2, 16, 275, {{0, 30}, {45, 60}}},
      {3, 24000, 1, 16, 375, {{0, 10}, {13.04, 60}}},
      {4, 8000, 1, 8, 125, {{5, 40}}},
      {5, 12000, 1, 8, 650, {{20, 55}}},
      {6, 32000, 1, 16, 900, {{0, 60}}},
      {7, 8000, 2, 16, 1225, {{2.52, 57.48}}},
      {8, 16000, 2, 16, 1500, {{30.2, 40.6}}},
      // None of these is open at the stop: in the first take, whose level
      // stream runs no block ahead, a count rounded up would put its extra
      // frame after the level stream's last (docs/soak.md, "Why these
      // rates"). Each costs several times an exact rate's conversion, so
      // each is open for a few seconds a minute, where it meets something:
      // joining with the take in the minutes that start one;
      {9, 44100, 2, 16, 1775, {{0, 4.52}}},
      // open at a pause, closed during it with audio still unmixed, and back
      // with the same id before the resume;
      {10, 22050, 1, 16, 2050, {{13.48, 15.6}, {16.36, 18.04}}},
      // open across the short pause;
      {11, 11025, 2, 16, 2325, {{41.32, 46.44}}},
      // closed just before the stop.
      {12, 44100, 1, 8, 2600, {{53.8, 58.6}}},
  };
  return plans;
}

// The mix format that the level stream fixes: 48000 Hz, 16-bit stereo.
constexpr std::uint64_t kMixRate = 48000;
constexpr std::uint64_t kMixFramesPerStep = kMixRate * kStepMs / 1000;
constexpr std::uint64_t kMixFrameBytes = 4;

constexpr double kLeftLevel = 0.5;
constexpr double kRightLevel = -0.25;
// All the tones together stay well inside the level, so a frame without the
// level stream stands out.
constexpr double kToneAmplitude = 0.0125;

// Pause and resume, seconds into every minute; the stop, in the minutes that
// end a take.
constexpr double kToggles[] = {15, 17, 42, 43};
constexpr double kStopAt = 59;
// Minutes (counted from 1) at whose end a take stops, each take longer than
// the one before; the last minute always ends one.
constexpr int kTakeEnds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
// Where in every minute the heap and the rings are looked at: long after the
// last close before it, so no closed stream's ring is still being read.
constexpr double kCheckpointAt = 50;

bool PresentAt(const StreamPlan& plan, int stepInMinute) {
  return std::any_of(plan.presence.begin(), plan.presence.end(), [&](const Presence& p) {
    return stepInMinute >= StepAt(p.from) && stepInMinute < StepAt(p.to);
  });
}

int SoakMinutes() {
  const char* text = std::getenv("ZEL5_SOAK_MINUTES");
  const int minutes = text == nullptr ? 3 : std::atoi(text);
  return std::max(minutes, 2);
}

bool TakeEndsAfter(int minute, int minutes) {
  return minute + 1 == minutes ||
         std::find(std::begin(kTakeEnds), std::end(kTakeEnds), minute + 1) != std::end(kTakeEnds);
}

// Allocations per buffer call of one kind in one minute: the fewest and the
// most seen.
struct AllocationRange {
  std::uint64_t fewest = ~std::uint64_t{0};
  std::uint64_t most = 0;
  void Add(std::uint64_t n) {
    fewest = std::min(fewest, n);
    most = std::max(most, n);
  }
  bool operator==(const AllocationRange&) const = default;
  bool Empty() const { return most < fewest; }
  friend std::ostream& operator<<(std::ostream& out, const AllocationRange& range) {
    if (range.Empty()) {
      return out << "no such call";
    }
    return out << range.fewest << " to " << range.most;
  }
};

struct MinuteFigures {
  // Each buffer call's time, in nanoseconds, and their sum.
  latency::LatencyHistogram calls;
  std::uint64_t callTime = 0;
  // Buffer calls while recording, by stream: those that only fed a ring
  // made before, and those whose pump wrote to the encoder.
  std::vector<AllocationRange> feeding;
  AllocationRange writing;
  std::uint64_t writes = 0;  // buffer calls whose pump wrote
  HeapFigures checkpointHeap{};
  std::uint32_t checkpointRings = 0;
};

void Print(int minute, const MinuteFigures& f) {
  AllocationRange feeding;
  for (const AllocationRange& stream : f.feeding) {
    if (!stream.Empty()) {
      feeding.Add(stream.fewest);
      feeding.Add(stream.most);
    }
  }
  const auto us = [](std::uint64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e3; };
  const std::uint64_t calls = f.calls.Count();
  std::printf(
      "minute %2d: %llu buffer calls, mean %.1f us, p50 %.1f us, p99 %.1f us, p99.9 %.1f us, "
      "longest %.1f us, %llu of them wrote; allocations per call: %llu to %llu feeding, %llu to "
      "%llu writing; at %.0f s %lld heap blocks, %lld bytes, %u rings\n",
      minute, static_cast<unsigned long long>(calls),
      calls == 0 ? 0.0 : us(f.callTime) / static_cast<double>(calls), us(f.calls.PerMille(500)),
      us(f.calls.PerMille(990)), us(f.calls.PerMille(999)), us(f.calls.Longest()),
      static_cast<unsigned long long>(f.writes), static_cast<unsigned long long>(feeding.fewest),
      static_cast<unsigned long long>(feeding.most),
      static_cast<unsigned long long>(f.writing.fewest),
      static_cast<unsigned long long>(f.writing.most), kCheckpointAt,
      static_cast<long long>(f.checkpointHeap.liveBlocks),
      static_cast<long long>(f.checkpointHeap.liveBytes), f.checkpointRings);
}

// One ring's worth of a stream: from its first block fed in a take to its
// close or the take's end.
struct Share {
  std::uint64_t fedFrames = 0;  // at the stream's own rate
  std::uint64_t received = 0;   // mix frames its ring received
};

class Soak : public RecorderFixture {
 protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    previousHeap_ = nspSetHeap({&HeapProbe::Allocate, &HeapProbe::Release});
    for (const StreamPlan& plan : Plans()) {
      std::vector<double> left(plan.rate * kStepMs / 1000), right;
      for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = plan.frequency == 0
                      ? kLeftLevel
                      : kToneAmplitude * std::sin(2 * 3.141592653589793 * plan.frequency *
                                                  static_cast<double>(k) / plan.rate);
      }
      if (plan.channels == 2) {
        right = plan.frequency == 0 ? std::vector<double>(left.size(), kRightLevel) : left;
      }
      blocks_.push_back({left, right});
    }
    streams_.resize(Plans().size());
  }
  void TearDown() override {
    {
      HeapProbe::Counting counting;
      module_.reset();
    }
    nspSetHeap(previousHeap_);
    RecorderFixture::TearDown();
  }

  // What the controller does before a take: a fresh output name, the block
  // back to Idle, and the start command waiting for the next link.
  void PrepareTake() {
    PrepareStart(test_encoder::MakeSettings(1), ZEL5ENC_TEST_LIBRARY, TakeName());
    block().Store(&ControlBlock::state, ZEL5_STATE_IDLE);
    Command(ZEL5_COMMAND_START);
    controller_->SetRefusing(false);
  }
  std::string TakeName() const {
    char name[32];
    std::snprintf(name, sizeof name, "take-%04d", take_);
    return name;
  }

  // A counted, timed buffer call; the allocations it made.
  std::uint64_t Call(FakeHostStream& stream, MinuteFigures& minute) {
    const std::uint64_t before = HeapProbe::Figures().allocations;
    const std::uint64_t began = platform::MonotonicNanoseconds();
    {
      HeapProbe::Counting counting;
      module_->ProcessBuffer(stream);
    }
    const std::uint64_t took = platform::MonotonicNanoseconds() - began;
    minute.calls.Add(took);
    minute.callTime += took;
    return HeapProbe::Figures().allocations - before;
  }

  // What the mixer's rings received. It waits for the rings on order (made
  // on the mixer's thread) and enters them, which a buffer call would
  // otherwise do: what entering allocates is counted as the call's would be.
  static std::uint64_t Received(StreamMixer& mixer) {
    HeapProbe::Counting counting;
    return mixer.FramesReceived();
  }

  // What a stream's ring received against its fed frames at the mix rate;
  // clears the share for the stream's next ring.
  void CheckShare(const StreamPlan& plan, Share& share);
  // The take's mixer, once the take has stopped: no ring overran, and every
  // frame a ring received reached the encoder. With the shares this makes
  // each stream's part of the take its fed length at the mix rate.
  void CheckRings(StreamMixer& mixer);
  // The take's file against the level stream's blocks fed while it ran: its
  // length exactly, and the level in every frame.
  void CheckTake(std::uint64_t levelBlocks, std::uint32_t counterB);

  NspHeap previousHeap_{};
  std::vector<std::pair<std::vector<double>, std::vector<double>>> blocks_;
  std::vector<std::optional<FakeHostStream>> streams_;
  int take_ = 1;
  std::vector<char> chunk_ = std::vector<char>(1 << 20);
  // Of the take being checked: its shares, the farthest one from its fed
  // length, and its rings' overruns; and the overruns of the whole run.
  int shares_ = 0;
  std::int64_t farthestShare_ = 0;
  std::uint64_t takeOverruns_ = 0;
  std::uint64_t overruns_ = 0;
};

void Soak::CheckShare(const StreamPlan& plan, Share& share) {
  if (share.fedFrames == 0 && share.received == 0) {
    return;
  }
  // Every block is a whole 40 ms, so its length at the mix rate is whole.
  const std::uint64_t expected = share.fedFrames * kMixRate / plan.rate;
  const std::int64_t off =
      static_cast<std::int64_t>(share.received) - static_cast<std::int64_t>(expected);
  EXPECT_LE(std::abs(off), 1) << TakeName() << ", stream " << plan.id << " (" << plan.rate
                              << " Hz, " << plan.channels << " channels): " << share.received
                              << " mix frames received for " << share.fedFrames << " frames fed, "
                              << expected << " at the mix rate";
  ++shares_;
  if (std::abs(off) > std::abs(farthestShare_)) {
    farthestShare_ = off;
  }
  share = Share{};
}

void Soak::CheckRings(StreamMixer& mixer) {
  takeOverruns_ = mixer.Overruns();
  overruns_ += takeOverruns_;
  EXPECT_EQ(takeOverruns_, 0u) << TakeName() << ": rings dropped audio";
  // The link has dropped this mixer, so mixing here takes nothing from the
  // recording: it only shows whether a ring still held audio.
  std::uint32_t left = 0;
  mixer.Mix(left);
  EXPECT_EQ(left, 0u) << TakeName() << ": bytes the stop left in the rings";
}

void Soak::CheckTake(std::uint64_t levelBlocks, std::uint32_t counterB) {
  const std::filesystem::path file = output_ / (TakeName() + ".tst");
  const std::uint64_t expected = levelBlocks * kMixFramesPerStep * kMixFrameBytes;
  const std::uint64_t size = std::filesystem::file_size(file);
  EXPECT_EQ(size, expected) << TakeName() << ": " << levelBlocks << " blocks of the level stream";
  EXPECT_EQ(counterB, static_cast<std::uint32_t>(size)) << TakeName();

  // Every frame: the level stream's level, give or take what the other
  // streams' tones (and their filters' overshoot) can add.
  const int left = static_cast<int>(kLeftLevel * 32767);
  const int right = static_cast<int>(kRightLevel * 32767);
  const double tones = static_cast<double>(Plans().size() - 1);
  const int spread = static_cast<int>(tones * kToneAmplitude * 32767 * 1.3) + 8;
  std::ifstream in(file, std::ios::binary);
  std::uint64_t frame = 0, strays = 0;
  // Where the runs of frames off the level begin, and how long they are.
  std::ostringstream runs;
  std::uint64_t runStart = 0, runsSeen = 0;
  const auto endRun = [&] {
    if (runsSeen++ < 8) {
      runs << ' ' << runStart << '+' << frame - runStart;
    }
  };
  bool inRun = false;
  while (in) {
    in.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t at = 0; at + 4 <= got; at += 4, ++frame) {
      std::int16_t sample[2];
      std::memcpy(sample, chunk_.data() + at, sizeof sample);
      const bool stray =
          std::abs(sample[0] - left) > spread || std::abs(sample[1] - right) > spread;
      if (stray && !inRun) {
        runStart = frame;
      } else if (!stray && inRun) {
        endRun();
      }
      inRun = stray;
      strays += stray ? 1 : 0;
    }
  }
  if (inRun) {
    endRun();
  }
  EXPECT_EQ(strays, 0u) << TakeName() << ": " << runsSeen
                        << " runs of frames off the level (first frame+count):" << runs.str();
  std::printf(
      "take %s: %llu frames, %llu expected; %d stream shares, the farthest %+lld frames from "
      "its fed length; %llu overruns\n",
      TakeName().c_str(), static_cast<unsigned long long>(frame),
      static_cast<unsigned long long>(expected / kMixFrameBytes), shares_,
      static_cast<long long>(farthestShare_), static_cast<unsigned long long>(takeOverruns_));
  shares_ = 0;
  farthestShare_ = 0;
  in.close();
  std::filesystem::remove(file);
}

TEST_F(Soak, StreamsComeAndGoTakesStopAndStartAndNothingGrows) {
  const int minutes = SoakMinutes();
  const std::vector<StreamPlan>& plans = Plans();
  std::vector<MinuteFigures> figures(static_cast<std::size_t>(minutes));
  std::vector<HeapFigures> betweenTakes;
  betweenTakes.reserve(std::size(kTakeEnds) + 1);

  PrepareTake();
  {
    HeapProbe::Counting counting;
    Attach();
  }
  std::uint64_t levelBlocks = 0;
  // Streams whose ring this take has made: their next calls only feed it.
  std::vector<bool> ringMade(plans.size(), false);
  std::vector<Share> shares(plans.size());
  // The take's mixer, from the call that made it until the take is checked.
  // Only a buffer call of a stream feeds its ring, so what the mixer received
  // during a call is that stream's.
  std::shared_ptr<StreamMixer> mixer;
  bool stopping = false;
  bool stopped = false;
  for (int step = 0; step < minutes * kStepsPerMinute; ++step) {
    const int minute = step / kStepsPerMinute;
    const int inMinute = step % kStepsPerMinute;
    MinuteFigures& now = figures[static_cast<std::size_t>(minute)];
    now.feeding.resize(plans.size());

    // The controller's part, between the host's buffers.
    if (inMinute == 0 && stopped) {
      ++take_;
      controller_->Take(std::chrono::milliseconds(0));
      PrepareTake();
      stopped = false;
      ringMade.assign(plans.size(), false);
    }
    for (double at : kToggles) {
      if (inMinute == StepAt(at)) {
        Command(ZEL5_COMMAND_TOGGLE_PAUSE);
      }
    }
    if (inMinute == StepAt(kStopAt) && TakeEndsAfter(minute, minutes)) {
      Command(ZEL5_COMMAND_STOP);
      stopping = true;
    }

    for (std::size_t s = 0; s < plans.size(); ++s) {
      if (streams_[s] && !PresentAt(plans[s], inMinute)) {
        CheckShare(plans[s], shares[s]);
        HeapProbe::Counting counting;
        module_->OnStreamClosed(*streams_[s]);
        streams_[s].reset();
        ringMade[s] = false;
      }
    }
    if (inMinute == StepAt(kCheckpointAt)) {
      if (link_->Mixer()) {
        Received(*link_->Mixer());
      }
      now.checkpointHeap = HeapProbe::Figures();
      now.checkpointRings = link_->Mixer() ? link_->Mixer()->RingCount() : 0;
    }

    tick_ = kFirstTick + static_cast<std::uint32_t>(step) * kStepMs;
    for (std::size_t s = 0; s < plans.size(); ++s) {
      if (!PresentAt(plans[s], inMinute)) {
        continue;
      }
      if (!streams_[s]) {
        const StreamPlan& plan = plans[s];
        streams_[s].emplace(plan.id, plan.rate, plan.channels, plan.bits);
        streams_[s]->SetBlock(blocks_[s].first, blocks_[s].second);
      }
      const ControlBlock before = block().Snapshot();
      const std::uint64_t receivedBefore = mixer ? Received(*mixer) : 0;
      const std::uint64_t allocated = Call(*streams_[s], now);
      const ControlBlock after = block().Snapshot();
      if (!mixer) {
        mixer = link_->Mixer();
      }
      shares[s].received += mixer ? Received(*mixer) - receivedBefore : 0;
      // Fed when the call began in Recording, or when its own connect started
      // the take before the feed; a resume comes in the pump, after it.
      const bool fed = before.state == ZEL5_STATE_RECORDING ||
                       (before.state != ZEL5_STATE_PAUSED && after.state == ZEL5_STATE_RECORDING);
      levelBlocks += s == 0 && fed ? 1 : 0;
      shares[s].fedFrames += fed ? blocks_[s].first.size() : 0;
      if (before.state == ZEL5_STATE_RECORDING && after.state == ZEL5_STATE_RECORDING) {
        if (after.counterB != before.counterB) {
          now.writing.Add(allocated);
          ++now.writes;
        } else if (ringMade[s]) {
          now.feeding[s].Add(allocated);
        }
      }
      ringMade[s] = ringMade[s] || fed;
      if (stopping && after.state == ZEL5_STATE_STOPPED) {
        controller_->SetRefusing(true);
        for (std::size_t t = 0; t < plans.size(); ++t) {
          CheckShare(plans[t], shares[t]);
        }
        ASSERT_NE(mixer, nullptr);
        CheckRings(*mixer);
        mixer.reset();
        CheckTake(levelBlocks, after.counterB);
        betweenTakes.push_back(HeapProbe::Figures());
        levelBlocks = 0;
        stopping = false;
        stopped = true;
      }
    }
  }
  EXPECT_TRUE(stopped) << "the last take ended";

  for (int m = 0; m < minutes; ++m) {
    Print(m + 1, figures[static_cast<std::size_t>(m)]);
  }
  std::printf("ring overruns in the whole run: %llu\n", static_cast<unsigned long long>(overruns_));
  std::fflush(stdout);

  // After the first minute, every minute looks like the second.
  const MinuteFigures& settled = figures[1];
  for (int m = 2; m < minutes; ++m) {
    const MinuteFigures& f = figures[static_cast<std::size_t>(m)];
    EXPECT_EQ(f.checkpointHeap.liveBlocks, settled.checkpointHeap.liveBlocks) << "minute " << m + 1;
    EXPECT_EQ(f.checkpointHeap.liveBytes, settled.checkpointHeap.liveBytes) << "minute " << m + 1;
    EXPECT_EQ(f.checkpointRings, settled.checkpointRings) << "minute " << m + 1;
    for (std::size_t s = 0; s < plans.size(); ++s) {
      EXPECT_EQ(f.feeding[s], settled.feeding[s]) << "minute " << m + 1 << ", stream " << s + 1;
    }
    EXPECT_EQ(f.writing, settled.writing) << "minute " << m + 1;
  }
  // Between takes, from the second on, the same: the first one's end still
  // made things that are made once.
  for (std::size_t t = 2; t < betweenTakes.size(); ++t) {
    EXPECT_EQ(betweenTakes[t].liveBlocks, betweenTakes[1].liveBlocks) << "after take " << t + 1;
    EXPECT_EQ(betweenTakes[t].liveBytes, betweenTakes[1].liveBytes) << "after take " << t + 1;
  }
}

}  // namespace
}  // namespace zel5::test
