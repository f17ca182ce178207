#include "platform/message_window.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <utility>

#include "platform/win32/unique_handle.h"

namespace zel5::platform {
namespace {

// A window belongs to the thread that made it: only that thread's message
// loop calls its window procedure. Run may be called from any thread (a
// controller makes the window on one and runs it on another), so each
// window gets a thread of its own that makes it and pumps its messages, and
// hands every message over to the thread in Run, waiting for the answer.
// While it waits it takes no other message, so messages queue in the system
// as they would behind a busy window.

// The system's own messages, below the first of ours, keep their default
// handling.
static_assert(kFirstWindowMessage == WM_USER);

constexpr const char* kClassName = "zel5-message-window";

struct Call {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The module holding this code, whose instance the window class belongs to.
HINSTANCE ThisModule() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      &anchor, &module);
  return module;
}

// Registered once per process; zero when the system refused.
ATOM WindowClass(WNDPROC procedure) {
  static const ATOM atom = [procedure] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = kClassName;
    return RegisterClassExA(&windowClass);
  }();
  return atom;
}

}  // namespace

struct MessageWindow::Impl {
  static DWORD WINAPI WindowThread(void* parameter);
  static LRESULT CALLBACK WindowProcedureOf(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
  // On the window's own thread: hands the message to Run and waits for its
  // answer, or answers 0 once the window is being taken away.
  LRESULT HandOver(const Call& call);
  // On the window's own thread, before a message sent from another thread.
  void DeliverEarlierPosts();
  void Pump();

  WindowProcedure procedure;
  UniqueHandle thread;
  // Set by the destructor: the window's thread destroys it and ends.
  UniqueHandle closing;

  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  bool started = false;
  HWND window = nullptr;
  std::optional<Call> waiting;
  std::optional<LRESULT> answer;
  bool stopRequested = false;
  bool closed = false;
  // Only the window's thread touches it.
  bool deliveringPosts = false;
};

// The window's thread: makes the window, reports it, and pumps its messages
// until the window is taken away.
DWORD WINAPI MessageWindow::Impl::WindowThread(void* parameter) {
  auto& impl = *static_cast<Impl*>(parameter);
  const ATOM windowClass = WindowClass(WindowProcedureOf);
  HWND window = nullptr;
  if (windowClass != 0) {
    window = CreateWindowExA(0, MAKEINTATOM(windowClass), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             ThisModule(), &impl);
  }
  AcquireSRWLockExclusive(&impl.lock);
  impl.window = window;
  impl.started = true;
  ReleaseSRWLockExclusive(&impl.lock);
  WakeAllConditionVariable(&impl.changed);
  if (window == nullptr) {
    return 0;
  }
  impl.Pump();
  DestroyWindow(window);
  return 0;
}

LRESULT CALLBACK MessageWindow::Impl::WindowProcedureOf(HWND window, UINT message, WPARAM wParam,
                                                        LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (impl == nullptr || message < kFirstWindowMessage) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (InSendMessage() && !impl->deliveringPosts) {
    impl->DeliverEarlierPosts();
  }
  return impl->HandOver(Call{message, wParam, lParam});
}

// The system hands a thread the messages sent to it before any posted one,
// whenever they came. Posts already queued came first: their sender posted
// them before it sent, or posted them concurrently with no order to keep.
// Draining stops once it has handed over a post made after the send came
// in, so that a flood of posts cannot hold the sender up.
void MessageWindow::Impl::DeliverEarlierPosts() {
  deliveringPosts = true;
  const DWORD sendCame = GetTickCount();
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
    DispatchMessageA(&message);
    // Tick arithmetic, so that it holds across the counter's wrap.
    if (static_cast<LONG>(message.time - sendCame) > 0) {
      break;
    }
  }
  deliveringPosts = false;
}

LRESULT MessageWindow::Impl::HandOver(const Call& call) {
  AcquireSRWLockExclusive(&lock);
  waiting = call;
  answer.reset();
  WakeAllConditionVariable(&changed);
  while (!answer && !closed) {
    SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
  }
  const LRESULT result = answer.value_or(0);
  waiting.reset();
  answer.reset();
  ReleaseSRWLockExclusive(&lock);
  return result;
}

void MessageWindow::Impl::Pump() {
  HANDLE closingEvent = closing.get();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&message);
      if (WaitForSingleObject(closingEvent, 0) == WAIT_OBJECT_0) {
        return;
      }
    }
    // A sent or a posted message wakes the wait, and PeekMessageA above
    // hands both to the window. A failed wait ends the window rather than
    // spin.
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(1, &closingEvent, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken != WAIT_OBJECT_0 + 1) {
      return;
    }
  }
}

std::unique_ptr<MessageWindow> MessageWindow::Create(WindowProcedure procedure) {
  if (!procedure) {
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->procedure = std::move(procedure);
  impl->closing.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!impl->closing) {
    return nullptr;
  }
  impl->thread.reset(CreateThread(nullptr, 0, Impl::WindowThread, impl.get(), 0, nullptr));
  if (!impl->thread) {
    return nullptr;
  }
  AcquireSRWLockExclusive(&impl->lock);
  while (!impl->started) {
    SleepConditionVariableSRW(&impl->changed, &impl->lock, INFINITE, 0);
  }
  const bool made = impl->window != nullptr;
  ReleaseSRWLockExclusive(&impl->lock);
  if (!made) {
    WaitForSingleObject(impl->thread.get(), INFINITE);
    return nullptr;
  }
  return std::unique_ptr<MessageWindow>(new MessageWindow(std::move(impl)));
}

MessageWindow::MessageWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MessageWindow::~MessageWindow() {
  // A message waiting for a Run is answered 0, and so is every one after it
  // until the window's thread sees the event and destroys the window.
  AcquireSRWLockExclusive(&impl_->lock);
  impl_->closed = true;
  ReleaseSRWLockExclusive(&impl_->lock);
  WakeAllConditionVariable(&impl_->changed);
  SetEvent(impl_->closing.get());
  WaitForSingleObject(impl_->thread.get(), INFINITE);
}

WindowHandle MessageWindow::Handle() const {
  return impl_->window;
}

void MessageWindow::Run() {
  Impl& impl = *impl_;
  AcquireSRWLockExclusive(&impl.lock);
  for (;;) {
    while (!impl.stopRequested && !(impl.waiting && !impl.answer)) {
      SleepConditionVariableSRW(&impl.changed, &impl.lock, INFINITE, 0);
    }
    if (impl.stopRequested) {
      impl.stopRequested = false;
      ReleaseSRWLockExclusive(&impl.lock);
      return;
    }
    const Call call = *impl.waiting;
    ReleaseSRWLockExclusive(&impl.lock);
    const std::uintptr_t result =
        impl.procedure(call.message, call.wParam, static_cast<std::intptr_t>(call.lParam));
    AcquireSRWLockExclusive(&impl.lock);
    impl.answer = static_cast<LRESULT>(result);
    WakeAllConditionVariable(&impl.changed);
  }
}

void MessageWindow::Stop() {
  AcquireSRWLockExclusive(&impl_->lock);
  impl_->stopRequested = true;
  ReleaseSRWLockExclusive(&impl_->lock);
  WakeAllConditionVariable(&impl_->changed);
}

// Windows does not tell a window procedure which process sent the message.
// The one use of the sender, AllowMemoryAccessFrom, has nothing to grant on
// Windows, where OpenProcess checks the opener's own rights; 0 names no
// process.
std::uint32_t MessageWindow::SenderProcessId() const {
  return 0;
}

}  // namespace zel5::platform
