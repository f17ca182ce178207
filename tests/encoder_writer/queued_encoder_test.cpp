// The queued encoder around a fake synchronous encoder: every block reaches
// the fake whole and in order on the writer thread, the counters follow
// what the fake wrote, the queue holds a slow writer's backlog up to its cap
// and then makes the caller wait, the caller allocates nothing once the
// queue has its buffers, a failing write stops the writer, and no thread
// outlives the encoder.
#include "zel5/encoders/queued_encoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "encoder_writer/fake_encoder.h"
#include "support/heap_probe.h"
#include "support/pcm_format.h"

namespace zel5::test {
namespace {

using encoders::QueueCap;
using encoders::QueuedEncoder;
using Clock = std::chrono::steady_clock;

// 1000 Hz stereo: 4000 bytes a second, so a cap in seconds is easy to
// count in blocks.
const WAVEFORMATEX kFormat = Pcm(1000, 2);

struct Recording {
  explicit Recording(FakeBehaviour behaviour = {}, QueueCap cap = {})
      : encoder(std::make_unique<QueuedEncoder>(std::make_unique<FakeEncoder>(log, behaviour),
                                                kFormat, cap)) {}

  std::int32_t Write(const std::string& block) {
    return encoder->WriteBlock(block.data(), static_cast<std::uint32_t>(block.size()));
  }
  std::pair<std::uint32_t, std::uint32_t> Counters() {
    std::uint32_t a = 99;
    std::uint32_t b = 99;
    EXPECT_EQ(encoder->QueryCounterA(&a), 0);
    EXPECT_EQ(encoder->QueryCounterB(&b), 0);
    return {a, b};
  }

  std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
  std::unique_ptr<QueuedEncoder> encoder;
};

// Bytes that differ from block to block, so a block lost, repeated or out
// of order shows.
std::string Block(std::size_t bytes, std::size_t seed) {
  std::string block(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) {
    block[i] = static_cast<char>((seed * 131 + i * 7) % 251);
  }
  return block;
}

// Polls until done() holds; false after 10 s.
template <typename Done>
bool WaitUntil(Done done) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct SplitCase {
  const char* what;
  std::vector<std::size_t> sizes;
};

TEST(QueuedEncoderStream, TheInnerGetsEveryBlockWholeAndInOrderOnTheWriterThread) {
  std::vector<std::size_t> many(300);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = 1 + i % 13;
  }
  const SplitCase cases[] = {
      {"one frame", {4}},
      {"odd sizes", {1, 3, 7, 4410, 2, 1001}},
      {"many small blocks", many},
      {"empty blocks between", {8, 0, 12, 0, 4}},
  };
  for (const SplitCase& c : cases) {
    Recording recording;
    ASSERT_EQ(recording.encoder->Open("take"), 0) << c.what;
    std::vector<std::string> expected;
    std::string whole;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string block = Block(c.sizes[i], i);
      EXPECT_EQ(recording.Write(block), 0) << c.what << " block " << i;
      if (!block.empty()) {
        expected.push_back(block);
      }
      whole += block;
    }
    EXPECT_EQ(recording.encoder->Close(), 0) << c.what;
    EXPECT_EQ(recording.log->blocks, expected) << c.what;
    EXPECT_EQ(recording.log->Written(), whole) << c.what;
    for (const std::thread::id writer : recording.log->writeThreads) {
      EXPECT_NE(writer, std::this_thread::get_id()) << c.what;
    }
    EXPECT_EQ(recording.log->overlaps, 0) << c.what;
    EXPECT_EQ(recording.log->closes, 1) << c.what;
    const auto bytes = static_cast<std::uint32_t>(whole.size());
    EXPECT_EQ(recording.Counters(), std::make_pair(bytes / 4, bytes)) << c.what;
  }
}

TEST(QueuedEncoderCounters, CountersFollowTheBlocksTheInnerHasWrittenNotThoseQueued) {
  FakeBehaviour behaviour;
  behaviour.gate = std::make_shared<WriteGate>();
  Recording recording(behaviour);
  ASSERT_EQ(recording.encoder->Open("take"), 0);
  // The fake waits at its gate: the calls return all the same.
  const std::size_t sizes[] = {40, 80, 120};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(recording.Write(Block(sizes[i], i)), 0);
  }
  EXPECT_EQ(recording.Counters(), std::make_pair(0u, 0u));
  const std::pair<std::uint32_t, std::uint32_t> afterEach[] = {{10, 40}, {30, 120}, {60, 240}};
  for (const auto& counters : afterEach) {
    behaviour.gate->Allow(1);
    EXPECT_TRUE(WaitUntil([&] { return recording.Counters() == counters; }))
        << counters.second << " bytes";
  }
  EXPECT_EQ(recording.encoder->Close(), 0);
  EXPECT_EQ(recording.Counters(), std::make_pair(60u, 240u));
}

struct CapCase {
  const char* what;
  QueueCap cap;
  std::size_t blocksWithin;  // blocks the queue takes before a call waits
};

// The fake takes 100 ms a block; a call that only copies takes far less
// than 20 ms. Blocks of 100 ms of audio.
TEST(QueuedEncoderCap, CallsReturnAtOnceUntilTheCapThenWaitForRoomAndNothingIsLost) {
  constexpr std::size_t kBlockBytes = 400;
  constexpr std::size_t kPastTheCap = 4;
  constexpr auto kWriteTime = std::chrono::milliseconds(100);
  const CapCase cases[] = {
      {"half a second", {0.5, std::uint64_t{1} << 30}, 5},
      {"2000 bytes", {1000.0, 2000}, 5},
      {"a cap below one block", {0.0, std::uint64_t{1} << 30}, 1},
  };
  for (const CapCase& c : cases) {
    FakeBehaviour behaviour;
    behaviour.writeTime = kWriteTime;
    Recording recording(behaviour, c.cap);
    ASSERT_EQ(recording.encoder->Open("take"), 0) << c.what;
    const Clock::time_point opened = Clock::now();
    std::string whole;
    for (std::size_t i = 0; i < c.blocksWithin + kPastTheCap; ++i) {
      const std::string block = Block(kBlockBytes, i);
      const Clock::time_point before = Clock::now();
      ASSERT_EQ(recording.Write(block), 0) << c.what << " block " << i;
      if (i < c.blocksWithin) {
        EXPECT_LT(Milliseconds(Clock::now() - before), 20.0) << c.what << " block " << i;
      }
      whole += block;
    }
    // The last call could only queue its block once the fake had written
    // kPastTheCap blocks.
    EXPECT_GE(Milliseconds(Clock::now() - opened), kPastTheCap * kWriteTime.count() - 1.0)
        << c.what;
    EXPECT_GE(recording.encoder->CapWaits(), 1u) << c.what;
    EXPECT_LE(recording.encoder->CapWaits(), kPastTheCap) << c.what;
    EXPECT_EQ(recording.encoder->Close(), 0) << c.what;
    EXPECT_EQ(recording.log->Written(), whole) << c.what;
  }
}

// The caller's thread allocates nothing for blocks of up to a second,
// whatever their sizes: Open makes the queue's first buffers, each of a
// second, and each block reuses one.
TEST(QueuedEncoderAllocation, WriteBlockAllocatesNothingForBlocksUpToASecond) {
  FakeBehaviour behaviour;
  behaviour.gate = std::make_shared<WriteGate>();
  Recording recording(behaviour);
  ASSERT_EQ(recording.encoder->Open("take"), 0);
  const std::vector<std::string> blocks{Block(1000, 1), Block(4000, 2), Block(2396, 3)};
  std::uint32_t written = 0;
  for (std::size_t round = 0; round < 3; ++round) {
    const HeapFigures before = HeapProbe::Figures();
    {
      HeapProbe::Counting counting;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(recording.Write(blocks[(i + round) % blocks.size()]), 0);
      }
    }
    EXPECT_EQ(HeapProbe::Figures().allocations - before.allocations, 0u) << "round " << round;
    behaviour.gate->Allow(3);
    written += 1000 + 4000 + 2396;
    EXPECT_TRUE(WaitUntil([&] { return recording.Counters().second == written; }));
  }
  EXPECT_EQ(recording.encoder->Close(), 0);
}

struct FailureCase {
  const char* what;
  bool throws;
};

TEST(QueuedEncoderFailure, AFailedWriteStopsTheWriterAndEveryLaterCallFails) {
  const FailureCase cases[] = {{"answers non-zero", false}, {"throws", true}};
  for (const FailureCase& c : cases) {
    FakeBehaviour behaviour;
    behaviour.gate = std::make_shared<WriteGate>();
    behaviour.failFromBlock = 2;
    behaviour.throws = c.throws;
    Recording recording(behaviour);
    ASSERT_EQ(recording.encoder->Open("take"), 0) << c.what;
    std::string written;
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string block = Block(40, i);
      ASSERT_EQ(recording.Write(block), 0) << c.what << " block " << i;
      if (i < 2) {
        written += block;
      }
    }
    // Blocks 0 and 1 are written, 2 fails; the rest never reach the gate.
    behaviour.gate->Allow(3);
    EXPECT_TRUE(WaitUntil([&] { return recording.Write(Block(40, 9)) != 0; })) << c.what;
    EXPECT_NE(recording.Write(Block(40, 10)), 0) << c.what;
    EXPECT_EQ(recording.Counters(), std::make_pair(20u, 80u)) << c.what;
    EXPECT_NE(recording.encoder->Close(), 0) << c.what;
    EXPECT_EQ(recording.log->Written(), written) << c.what;
    EXPECT_EQ(recording.log->writeThreads.size(), 3u) << c.what << ": nothing after the failure";
    EXPECT_EQ(recording.log->closes, 1) << c.what;
    EXPECT_EQ(recording.Counters(), std::make_pair(20u, 80u)) << c.what;
  }
}

TEST(QueuedEncoderFailure, ACallWaitingPastTheCapReturnsWhenTheWriterFails) {
  FakeBehaviour behaviour;
  behaviour.gate = std::make_shared<WriteGate>();
  behaviour.failFromBlock = 0;
  Recording recording(behaviour, {1000.0, 80});
  ASSERT_EQ(recording.encoder->Open("take"), 0);
  ASSERT_EQ(recording.Write(Block(40, 0)), 0);
  ASSERT_EQ(recording.Write(Block(40, 1)), 0);
  std::int32_t waited = 0;
  std::thread caller([&] { waited = recording.Write(Block(40, 2)); });
  EXPECT_TRUE(WaitUntil([&] { return recording.encoder->CapWaits() == 1; }));
  behaviour.gate->Allow(1);
  caller.join();
  EXPECT_NE(waited, 0);
  EXPECT_NE(recording.encoder->Close(), 0);
  EXPECT_EQ(recording.log->BlockCount(), 0u);
}

TEST(QueuedEncoderLifecycle, WritesOutsideARecordingFailAndReachNothing) {
  Recording recording;
  const std::string block = Block(8, 0);
  EXPECT_NE(recording.Write(block), 0) << "before Open";
  ASSERT_EQ(recording.encoder->Open("take"), 0);
  EXPECT_NE(recording.encoder->WriteBlock(nullptr, 8), 0) << "no samples";
  EXPECT_EQ(recording.encoder->Close(), 0);
  EXPECT_NE(recording.Write(block), 0) << "after Close";

  FakeBehaviour refusing;
  refusing.openResult = -7;
  Recording refused(refusing);
  EXPECT_EQ(refused.encoder->Open("take"), -7);
  EXPECT_NE(refused.Write(block), 0) << "after a failed Open";
  EXPECT_EQ(refused.encoder->Close(), 0);
  EXPECT_EQ(recording.log->BlockCount() + refused.log->BlockCount(), 0u);
}

TEST(QueuedEncoderLifecycle, ARecordingCanFollowAnother) {
  Recording recording;
  const std::string first = Block(40, 1);
  const std::string second = Block(12, 2);
  for (const std::string& block : {first, second}) {
    ASSERT_EQ(recording.encoder->Open("take"), 0);
    ASSERT_EQ(recording.Write(block), 0);
    EXPECT_EQ(recording.encoder->Close(), 0);
    const auto bytes = static_cast<std::uint32_t>(block.size());
    EXPECT_EQ(recording.Counters(), std::make_pair(bytes / 4, bytes));
  }
  EXPECT_EQ(recording.log->Written(), first + second);
  EXPECT_EQ(recording.log->opens, 2);
  EXPECT_EQ(recording.log->closes, 2);
}

TEST(QueuedEncoderLifecycle, TheDestructorWritesWhatIsQueuedClosesAndJoins) {
  FakeBehaviour behaviour;
  behaviour.writeTime = std::chrono::milliseconds(50);
  std::shared_ptr<FakeLog> log;
  std::string whole;
  {
    Recording recording(behaviour);
    log = recording.log;
    ASSERT_EQ(recording.encoder->Open("take"), 0);
    for (std::size_t i = 0; i < 4; ++i) {
      whole += Block(40, i);
      ASSERT_EQ(recording.Write(Block(40, i)), 0);
    }
  }
  // The fake is deleted only after the writer was joined: a writer still
  // running would now call into freed memory.
  EXPECT_TRUE(log->deleted);
  EXPECT_EQ(log->Written(), whole);
  EXPECT_EQ(log->closes, 1);
  EXPECT_EQ(log->overlaps, 0);
}

}  // namespace
}  // namespace zel5::test
