#include "platform/process_signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <mutex>

namespace zel5::platform {

// The signals are blocked in every thread and taken with sigtimedwait, so
// no handler runs at a random point of the program.
struct SignalWatch::State {
  sigset_t watched;
  sigset_t before;
};

SignalWatch::SignalWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<SignalWatch> SignalWatch::Start() {
  auto state = std::make_unique<State>();
  sigemptyset(&state->watched);
  sigaddset(&state->watched, SIGINT);
  sigaddset(&state->watched, SIGTERM);
  sigaddset(&state->watched, SIGUSR1);
  if (pthread_sigmask(SIG_BLOCK, &state->watched, &state->before) != 0) {
    return nullptr;
  }
  // A blocked mask is inherited across exec, so a forked child unblocks
  // them again before it can start another program.
  static std::once_flag childRestores;
  std::call_once(childRestores, [] {
    pthread_atfork(nullptr, nullptr, [] {
      sigset_t watched;
      sigemptyset(&watched);
      sigaddset(&watched, SIGINT);
      sigaddset(&watched, SIGTERM);
      sigaddset(&watched, SIGUSR1);
      pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    });
  });
  return std::unique_ptr<SignalWatch>(new SignalWatch(std::move(state)));
}

SignalWatch::~SignalWatch() {
  pthread_sigmask(SIG_SETMASK, &state_->before, nullptr);
}

std::optional<ProcessSignal> SignalWatch::Wait(std::chrono::milliseconds timeout) {
  const auto count = timeout.count() < 0 ? 0 : timeout.count();
  timespec wait{static_cast<time_t>(count / 1000), static_cast<long>(count % 1000) * 1000000L};
  for (;;) {
    const int taken = sigtimedwait(&state_->watched, nullptr, &wait);
    if (taken == SIGINT) {
      return ProcessSignal::Interrupt;
    }
    if (taken == SIGTERM) {
      return ProcessSignal::Terminate;
    }
    if (taken == SIGUSR1) {
      return ProcessSignal::User;
    }
    if (taken < 0 && errno == EINTR) {
      continue;
    }
    return std::nullopt;
  }
}

}  // namespace zel5::platform
