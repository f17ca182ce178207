// What a buffer call does when the plug-in's own work fails: nothing of it
// reaches the host's thread, and the next buffer finds the module as usable
// as before.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "plugin/module_fixture.h"
#include "support/fake_host_stream.h"

namespace zel5::test {
namespace {

struct ThrowCase {
  const char* name;
  std::function<void(FakeRecorderLink&)> configure;
};

class BufferFaults : public ModuleFixture, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(BufferFaults, StayInsideTheModule) {
  Attach(GetParam().configure);
  FakeHostStream stream(1, 44100, 2);
  stream.SetBlock(std::vector<double>(441, 0.1), std::vector<double>(441, 0.1));
  for (int call = 0; call < 3; ++call) {
    tick_ += 501;
    EXPECT_NO_THROW(module_->ProcessBuffer(stream)) << "call " << call;
  }
  EXPECT_EQ(log_->connects, 3) << "the link lock was left taken";
  module_->OnStreamClosed(stream);
}

INSTANTIATE_TEST_SUITE_P(Throwing, BufferFaults,
                         ::testing::Values(ThrowCase{"ConnectOutOfMemory",
                                                     [](FakeRecorderLink& link) {
                                                       link.onConnect = [] {
                                                         throw std::bad_alloc();
                                                       };
                                                     }},
                                           ThrowCase{"PumpOutOfMemory",
                                                     [](FakeRecorderLink& link) {
                                                       link.onPump = [](FakeRecorderLink&) {
                                                         throw std::bad_alloc();
                                                       };
                                                     }},
                                           ThrowCase{"PumpTextTooLong",
                                                     [](FakeRecorderLink& link) {
                                                       link.onPump = [](FakeRecorderLink&) {
                                                         throw std::length_error("basic_string");
                                                       };
                                                     }}),
                         [](const auto& info) { return info.param.name; });

// A stream whose blocks cannot be kept, as when memory runs out.
class UnkeepableStream : public FakeHostStream {
 public:
  using FakeHostStream::FakeHostStream;
  SampleBlock* GetSamples() override { throw std::bad_alloc(); }
};

// Every call of a failing stream still serves the controller: its blocks
// are lost, its pumps are not.
class FailingFeed : public ModuleFixture {};

TEST_F(FailingFeed, StillPumps) {
  Attach();
  UnkeepableStream stream(1, 44100, 2);
  for (int call = 0; call < 3; ++call) {
    tick_ += 501;
    EXPECT_NO_THROW(module_->ProcessBuffer(stream)) << "call " << call;
  }
  EXPECT_EQ(log_->pumps, 3);
  module_->OnStreamClosed(stream);
}

}  // namespace
}  // namespace zel5::test
