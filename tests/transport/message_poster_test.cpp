// The link's posts go out on the poster's thread in the order given: a
// message sent after a flush, or after the poster is gone, comes after all
// of them.
#include "control/message_poster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "transport/window_fixtures.h"
#include "transport/window_on_thread.h"
#include "zel5/control_protocol.h"

namespace zel5::transport::testing {
namespace {

struct PosterEnd {
  const char* name;
  bool destroyed;  // else flushed
};

void PrintTo(const PosterEnd& c, std::ostream* out) {
  *out << c.name;
}

class Posts : public MessageWindowTest, public ::testing::WithParamInterface<PosterEnd> {};

TEST_P(Posts, ArriveInOrderBeforeAMessageSentAfterTheEnd) {
  WindowOnThread window(log_.Procedure());
  ASSERT_TRUE(window.Made());
  auto poster = std::make_unique<MessagePoster>();
  std::vector<Call> expected;
  for (std::uintptr_t i = 0; i < MessagePoster::kCapacity; ++i) {
    poster->Post(window.Handle(), i % 2 == 0 ? MSG_BLOCK_UPDATED : MSG_LINK_CLOSED, i,
                 -static_cast<std::intptr_t>(i));
    expected.emplace_back(i % 2 == 0 ? MSG_BLOCK_UPDATED : MSG_LINK_CLOSED, i,
                          -static_cast<std::intptr_t>(i));
  }
  if (GetParam().destroyed) {
    poster.reset();
  } else {
    poster->Flush();
  }
  ASSERT_NE(Send(window.Handle(), kEcho), 0u);
  expected.emplace_back(kEcho, 0, 0);
  EXPECT_EQ(log_.Calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, Posts,
                         ::testing::Values(PosterEnd{"Flushed", false},
                                           PosterEnd{"Destroyed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel5::transport::testing
