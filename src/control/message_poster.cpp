/*
 * A fixed ring of kCapacity posts under mutex_, emptied in order by a worker thread. One condition
 * variable signals both new posts and finished ones, so Run, Flush and the destructor all wait on
 * it.
 */
#include "control/message_poster.h"

#include "platform/window_messages.h"

namespace zel5 {

MessagePoster::MessagePoster()
    : thread_(platform::WorkerThread::Start([this] { Run(); }, platform::WorkerPriority::kNormal)) {
}

MessagePoster::~MessagePoster() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Run returns only once stopping_ is set and count_ is zero, so queued posts still go out first.
  thread_.reset();
}

void MessagePoster::Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
  if (thread_ == nullptr) {
    platform::PostWindowMessage(window, message, wParam, lParam);
    return;
  }
  {
    std::lock_guard hold(mutex_);
    // A full ring drops the post with no signal to the caller.
    if (count_ == kCapacity) {
      return;
    }
    // The slot after the last waiting one, wrapping: first_ 62 with count_ 3 writes slot 1.
    queue_[(first_ + count_) % kCapacity] = Pending{window, message, wParam, lParam};
    ++count_;
  }
  changed_.notify_all();
}

void MessagePoster::Flush() {
  std::unique_lock hold(mutex_);
  changed_.wait(hold, [this] { return count_ == 0; });
}

void MessagePoster::Run() {
  std::unique_lock hold(mutex_);
  for (;;) {
    changed_.wait(hold, [this] { return stopping_ || count_ != 0; });
    // Reached only when stopping with nothing left.
    if (count_ == 0) {
      return;
    }
    // Stays counted while it goes out, so that Flush waits for it.
    const Pending next = queue_[first_];
    // Unlocked while posting, so Post can queue meanwhile.
    hold.unlock();
    platform::PostWindowMessage(next.window, next.message, next.wParam, next.lParam);
    hold.lock();
    first_ = (first_ + 1) % kCapacity;
    --count_;
    changed_.notify_all();
  }
}

}  // namespace zel5
