// Streams in step: whenever a stream joins, before or after the first mix,
// during a pause, or under an id that closed, its audio lands in the mix
// where it came on the recording's timeline, which the mixer's first ring
// starts. The host's time runs in steps of 100 ms: at each step every
// stream present gets that step's block, a stream whose last step it was
// closes, and the pump may mix, again while a whole second comes out.
// Each case runs with the rings made at once and with the rings made on
// the mixer's thread, while the stream's first blocks wait for them: the
// mix must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mixer/stream_mixer.h"
#include "mixer_test_support.h"
#include "support/fake_host_stream.h"

namespace zel5::test {
namespace {

// Mono at the mix's own rate, so a ring holds exactly the samples fed.
constexpr std::uint32_t kRate = 8000;
constexpr std::uint32_t kStepFrames = kRate / 10;
constexpr std::uint32_t kSecondBytes = kRate * 2;

// One life of a stream: fed at steps [from, to), then closed, unless it
// lasts to the stop. Two lives of one id are a close and a comeback.
struct Life {
  std::uint32_t id;
  int from;
  int to;
};

struct JoinCase {
  const char* name;
  std::vector<Life> lives;  // the first starts at step 0: the mixer's first ring
  std::vector<int> pumps;   // steps after whose blocks and closes the pump mixes
  // Steps [first, second) in which no ring is fed: a pause, or every
  // stream stalled. The timeline does not move meanwhile.
  std::pair<int, int> nothingFed{0, 0};
};

void PrintTo(const JoinCase& c, std::ostream* out) {
  *out << c.name;
}

// Frame n of life k: a level of the life's own and a ramp, so that a frame
// mixed anywhere but where it came changes the sum.
std::int16_t Marker(std::size_t life, std::uint32_t frame) {
  return static_cast<std::int16_t>(1000 * (life + 1) + frame % 500);
}

// One service, as the pump's: mixes again while a whole second came out.
// The first block must be what the last AddStreamData announced, up to a
// second, unless a close came between; a ring on order is not announced.
void Pump(StreamMixer& mixer, std::optional<std::uint32_t> announced,
          std::vector<std::int16_t>& mixed) {
  for (std::uint32_t bytes = kSecondBytes; bytes == kSecondBytes;) {
    const std::vector<std::int16_t> block = Take(mixer);
    bytes = static_cast<std::uint32_t>(block.size() * 2);
    if (announced) {
      EXPECT_EQ(bytes, std::min(*announced, kSecondBytes)) << "as AddStreamData announced";
      announced.reset();
    }
    mixed.insert(mixed.end(), block.begin(), block.end());
  }
}

class StreamsInStep : public ::testing::TestWithParam<std::tuple<JoinCase, RingMaking>> {};

TEST_P(StreamsInStep, EachStreamsAudioLandsWhereItCameOnTheTimeline) {
  const auto& [c, making] = GetParam();
  FakeHostStream source(100, kRate, 1);
  StreamMixer mixer(source, making);
  int end = 0;
  for (const Life& life : c.lives) {
    end = std::max(end, life.to);
  }
  std::vector<std::unique_ptr<FakeHostStream>> streams(c.lives.size());
  std::vector<std::uint32_t> fed(c.lives.size(), 0);
  // Every life's frames where they came: what the mix must be.
  std::vector<std::int16_t> timeline;
  std::vector<std::int16_t> mixed;
  for (int step = 0; step < end; ++step) {
    std::optional<std::uint32_t> announced;
    const bool feeding = step < c.nothingFed.first || step >= c.nothingFed.second;
    const std::size_t at = timeline.size();
    timeline.resize(at + (feeding ? kStepFrames : 0), 0);
    for (std::size_t k = 0; k < c.lives.size() && feeding; ++k) {
      const Life& life = c.lives[k];
      if (step < life.from || step >= life.to) {
        continue;
      }
      if (!streams[k]) {
        streams[k] = std::make_unique<FakeHostStream>(life.id, kRate, 1);
      }
      std::vector<double> block(kStepFrames);
      for (std::uint32_t i = 0; i < kStepFrames; ++i) {
        const std::int16_t marker = Marker(k, fed[k] + i);
        block[i] = Level(marker);
        timeline[at + i] = static_cast<std::int16_t>(timeline[at + i] + marker);
      }
      fed[k] += kStepFrames;
      streams[k]->SetBlock(block);
      announced = mixer.AddStreamData(*streams[k]);
    }
    for (std::size_t k = 0; k < c.lives.size(); ++k) {
      if (streams[k] && step == c.lives[k].to - 1 && c.lives[k].to < end) {
        mixer.RemoveStream(*streams[k]);
        streams[k].reset();
        announced.reset();
      }
    }
    if (making != RingMaking::kCallingThread) {
      announced.reset();
    }
    if (std::find(c.pumps.begin(), c.pumps.end(), step) != c.pumps.end()) {
      Pump(mixer, announced, mixed);
    }
  }
  // The stop: everything the rings still hold.
  for (std::vector<std::int16_t> block = Take(mixer); !block.empty(); block = Take(mixer)) {
    mixed.insert(mixed.end(), block.begin(), block.end());
  }

  const auto differ = std::mismatch(mixed.begin(), mixed.end(), timeline.begin(), timeline.end());
  if (differ.first != mixed.end() || differ.second != timeline.end()) {
    const auto frame = static_cast<std::size_t>(differ.first - mixed.begin());
    ADD_FAILURE() << mixed.size() << " frames mixed, " << timeline.size()
                  << " on the timeline; from " << frame * 1000 / kRate << " ms on the mix holds "
                  << (differ.first != mixed.end() ? std::to_string(*differ.first) : "nothing")
                  << " where the timeline holds "
                  << (differ.second != timeline.end() ? std::to_string(*differ.second) : "nothing");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Joins, StreamsInStep,
    ::testing::Combine(
        ::testing::Values(
            // The start taken at a pump: no mix until half a second in.
            JoinCase{
                "BeforeTheFirstMixWithTheStartAtAPump", {{1, 0, 20}, {2, 3, 20}}, {4, 9, 14, 19}},
            // The start taken in the connect: the first block is mixed at once.
            JoinCase{"AfterTheFirstMixWithTheStartInTheConnect",
                     {{1, 0, 20}, {2, 3, 20}},
                     {0, 5, 10, 15}},
            JoinCase{"JustBeforeTheFirstMix", {{1, 0, 20}, {2, 2, 20}, {3, 4, 20}}, {4, 9, 14, 19}},
            // The first ring holds 1.2 s at the first mix, which gives a second:
            // the joiner belongs at 0.3 s to 1.0 s and keeps 0.2 s, as the first.
            JoinCase{"WhenTheFirstRingHoldsOverASecond", {{1, 0, 20}, {2, 3, 20}}, {11, 16}},
            // 1.1 s into 1.5 s: past the whole first block, so into the next.
            JoinCase{"PastTheWholeFirstBlock", {{1, 0, 20}, {2, 11, 20}}, {14, 19}},
            JoinCase{"AfterTheFirstMix", {{1, 0, 20}, {2, 7, 20}}, {4, 9, 14, 19}},
            // Paused from 0.8 s: the pump mixes nothing, and the joiner's first
            // blocks, before the resume, are not fed.
            JoinCase{"DuringAPause", {{1, 0, 30}, {2, 12, 30}}, {4, 16, 21, 26}, {8, 15}},
            // Every stream stalls after the joiner's first block; the pumps go
            // on, and the first mix, with the start at a pump, comes meanwhile.
            JoinCase{
                "BeforeEveryStreamStalls", {{1, 0, 30}, {2, 3, 30}}, {6, 9, 16, 21, 26}, {5, 12}},
            // The id closes between two mixes and comes back before the next:
            // its closed ring starts that block, the new one ends it.
            JoinCase{"UnderAnIdThatClosedAndCameBack",
                     {{1, 0, 25}, {2, 5, 12}, {2, 12, 25}},
                     {4, 9, 14, 19, 24}},
            // The first ring closes just before the first mix, and with it the
            // only ring that sets the amount.
            JoinCase{
                "BeforeTheFirstRingClosesAtTheFirstMix", {{1, 0, 5}, {2, 2, 20}}, {4, 9, 14, 19}},
            JoinCase{"BeforeEveryMixedRingCloses", {{1, 0, 10}, {2, 6, 20}}, {4, 9, 14, 19}},
            // A stream of one block closes while its ring may still be on order.
            JoinCase{"ForOneBlockOnly", {{1, 0, 20}, {2, 5, 6}}, {4, 9, 14, 19}}),
        ::testing::Values(RingMaking::kCallingThread, RingMaking::kWorkerThread)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == RingMaking::kCallingThread ? "_RingMadeAtOnce"
                                                                    : "_RingOnOrder");
    });

}  // namespace
}  // namespace zel5::test
