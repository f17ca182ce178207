#include "platform/process_signals.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/unique_handle.h"

namespace zel5::platform {
namespace {

// Windows has no SIGUSR1. Another process makes the user request by setting
// the auto-reset event named kUserEventPrefix followed by our process id in
// decimal: OpenEventA(EVENT_MODIFY_STATE, FALSE, name), then SetEvent. Sets
// that come before the program takes the first count as one, as with a
// signal.
constexpr const char* kUserEventPrefix = "Local\\zel5-signal-user-";

// Requests beyond this many, not yet taken, are dropped, as repeated
// signals are.
constexpr std::size_t kQueueLength = 64;

// Requests not yet taken, in the order they came.
struct Pending {
  // Set while the queue holds a request; owned by the watch.
  HANDLE queued = nullptr;
  std::array<ProcessSignal, kQueueLength> queue{};
  std::size_t first = 0;
  std::size_t count = 0;
};

}  // namespace

struct SignalWatch::State {
  UniqueHandle user;
  UniqueHandle queued;
  Pending pending;
};

namespace {

// The system calls the console handler on a thread of its own, with no
// context, so it finds the live watch's queue here. One watch lives at a
// time.
SRWLOCK watchLock = SRWLOCK_INIT;
Pending* liveWatch = nullptr;

void Queue(ProcessSignal signal) {
  AcquireSRWLockExclusive(&watchLock);
  if (liveWatch != nullptr && liveWatch->count < kQueueLength) {
    Pending& pending = *liveWatch;
    pending.queue[(pending.first + pending.count) % kQueueLength] = signal;
    ++pending.count;
    SetEvent(pending.queued);
  }
  ReleaseSRWLockExclusive(&watchLock);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      Queue(ProcessSignal::Interrupt);
      return TRUE;
    case CTRL_BREAK_EVENT:
      Queue(ProcessSignal::Terminate);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      Queue(ProcessSignal::Terminate);
      // The process ends as soon as this returns; holding the system's
      // thread gives the program the seconds the system allows to finish.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

std::optional<ProcessSignal> TakeQueued(Pending& pending) {
  AcquireSRWLockExclusive(&watchLock);
  std::optional<ProcessSignal> taken;
  if (pending.count > 0) {
    taken = pending.queue[pending.first];
    pending.first = (pending.first + 1) % kQueueLength;
    --pending.count;
  }
  if (pending.count == 0) {
    ResetEvent(pending.queued);
  }
  ReleaseSRWLockExclusive(&watchLock);
  return taken;
}

}  // namespace

SignalWatch::SignalWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Programs started later get the system's default handling: a handler
// routine is not inherited.
std::unique_ptr<SignalWatch> SignalWatch::Start() {
  auto state = std::make_unique<State>();
  const std::string userName = kUserEventPrefix + std::to_string(GetCurrentProcessId());
  state->user.reset(CreateEventA(nullptr, FALSE, FALSE, userName.c_str()));
  state->queued.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!state->user || !state->queued) {
    return nullptr;
  }
  state->pending.queued = state->queued.get();
  AcquireSRWLockExclusive(&watchLock);
  const bool free = liveWatch == nullptr;
  if (free) {
    liveWatch = &state->pending;
  }
  ReleaseSRWLockExclusive(&watchLock);
  if (!free) {
    return nullptr;
  }
  if (SetConsoleCtrlHandler(OnConsoleEvent, TRUE) == 0) {
    AcquireSRWLockExclusive(&watchLock);
    liveWatch = nullptr;
    ReleaseSRWLockExclusive(&watchLock);
    return nullptr;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(std::move(state)));
}

SignalWatch::~SignalWatch() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  AcquireSRWLockExclusive(&watchLock);
  liveWatch = nullptr;
  ReleaseSRWLockExclusive(&watchLock);
}

std::optional<ProcessSignal> SignalWatch::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const HANDLE events[2] = {state_->queued.get(), state_->user.get()};
  for (;;) {
    if (const std::optional<ProcessSignal> taken = TakeQueued(state_->pending)) {
      return taken;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // INFINITE itself would never time out.
    const auto wait =
        static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, std::int64_t{INFINITE} - 1));
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, wait);
    if (woken == WAIT_OBJECT_0 + 1) {
      return ProcessSignal::User;
    }
    if (woken != WAIT_OBJECT_0) {
      return std::nullopt;
    }
  }
}

}  // namespace zel5::platform
