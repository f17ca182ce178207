// A second stream, through the module and the real link: in the file it
// starts at the frame it came, counted from the first stream's first
// recorded block, whether the start was taken inside the connect (the first
// block mixed at once) or at a later pump (the second stream joins before
// anything is mixed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "control/recorder_fixture.h"

namespace zel5::test {
namespace {

constexpr std::uint32_t kBlockFrames = 441;  // 10 ms at 44100 Hz
constexpr std::size_t kBlocks = 50;
constexpr std::size_t kJoinAtBlock = 30;

struct StartCase {
  const char* name;
  bool inTheConnect;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class StartAndJoin : public RecorderFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartAndJoin, ASecondStreamStartsInTheFileWhereItCame) {
  // Levels of their own, so the file shows where the second stream begins.
  stream_.SetBlock(std::vector<double>(kBlockFrames, 0.1), std::vector<double>(kBlockFrames, 0.1));
  FakeHostStream joiner(2, 44100, 2);
  joiner.SetBlock(std::vector<double>(kBlockFrames, 0.2), std::vector<double>(kBlockFrames, 0.2));
  PrepareStart(Succeeding(), ZEL5ENC_TEST_LIBRARY);
  tick_ = 1000;
  if (GetParam().inTheConnect) {
    Command(ZEL5_COMMAND_START);
    Attach();
    Buffer();  // links, starts, feeds and pumps: the first block is mixed
  } else {
    Attach();
    Buffer();  // links and pumps, idle
    Command(ZEL5_COMMAND_START);
    BufferAndPump();  // starts, after this call's feed
    Buffer();         // the first recorded block
  }
  // Each 10 ms step feeds the joiner, then the first stream, on whose calls
  // the mix goes on (in pieces between pumps): every mix, the stop's pump
  // on the last step's call included, comes with the two in step.
  for (std::size_t block = 1; block < kBlocks; ++block) {
    if (block >= kJoinAtBlock) {
      module_->ProcessBuffer(joiner);
    }
    if (block == kBlocks - 1) {
      Command(ZEL5_COMMAND_STOP);
      tick_ += 501;
    }
    Buffer();
  }
  PostsUntilClosed();

  const std::string pcm = FileBytes(output_ / "take.tst");
  ASSERT_EQ(pcm.size(), kBlocks * kBlockFrames * 4);
  std::vector<std::int16_t> left(pcm.size() / 4);
  for (std::size_t frame = 0; frame < left.size(); ++frame) {
    std::memcpy(&left[frame], pcm.data() + frame * 4, 2);
  }
  const auto joined =
      std::find_if(left.begin(), left.end(), [&](std::int16_t s) { return s != left.front(); });
  EXPECT_EQ(joined - left.begin(), kJoinAtBlock * kBlockFrames)
      << "the level changes " << (joined - left.begin()) * 1000 / 44100 << " ms in";
  EXPECT_TRUE(std::all_of(joined, left.end(), [&](std::int16_t s) { return s == *joined; }))
      << "the joiner stays to the end";
}

INSTANTIATE_TEST_SUITE_P(Starts, StartAndJoin,
                         ::testing::Values(StartCase{"InTheConnect", true},
                                           StartCase{"AtAPump", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel5::test
