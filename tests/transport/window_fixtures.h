// The windows that the window tests talk to, each in a scratch runtime: one
// of this process whose procedure logs every call, or the window of a peer
// process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/child_process.h"
#include "platform/message_window.h"
#include "platform/window_messages.h"
#include "support/peer_lines.h"
#include "transport/peer_process.h"
#include "transport/peer_protocol.h"
#include "transport/scratch_runtime.h"

namespace zel5::transport::testing {

using Call = std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>;

// Every call the procedure got, in order; answered with Echo.
class CallLog {
 public:
  platform::WindowProcedure Procedure() {
    return [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
      const std::lock_guard<std::mutex> lock(mutex_);
      calls_.emplace_back(message, wParam, lParam);
      return Echo(message, wParam, lParam);
    };
  }
  std::vector<Call> Calls() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Long enough that only a fault runs it out, for sends that must be answered
// while the window or the peer catches up.
inline constexpr std::uint32_t kPatientMs = 20000;

inline std::uintptr_t Send(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0,
                           std::intptr_t lParam = 0) {
  return platform::SendWindowMessage(window, message, wParam, lParam, kPatientMs);
}

class MessageWindowTest : public ::testing::Test {
 protected:
  ScratchRuntime runtime_;
  CallLog log_;
};

// The peer's plain window (peer_protocol.h).
class PeerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = ParseHandle(test::ReadLine(*peer_));
    ASSERT_NE(window_, nullptr);
  }

  std::uintptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                      std::uint32_t timeoutMs = platform::kSendTimeoutMs) {
    return platform::SendWindowMessage(window_, message, wParam, lParam, timeoutMs);
  }

  void PostSequence(std::uintptr_t count) {
    for (std::uintptr_t i = 0; i < count; ++i) {
      platform::PostWindowMessage(window_, kSequence, i, 0);
    }
  }

  ScratchRuntime runtime_;
  std::unique_ptr<platform::ChildProcess> peer_ = StartPeer({"window"});
  WindowHandle window_ = nullptr;
};

}  // namespace zel5::transport::testing
