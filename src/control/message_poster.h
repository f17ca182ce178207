// Posts the link's window messages from a thread of its own, in the order
// they were given, so that the host's thread never waits for one: on POSIX
// a post opens a connection to the window's socket, which took 60 to
// 500 us per message here, a pump's largest share.
//
// Post takes a short lock and allocates nothing; Flush waits for the
// thread. Made, flushed and freed on any thread but the poster's own;
// Post and Flush by one thread at a time (the link's owner).
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/worker_thread.h"
#include "zel5/host_interfaces.h"

namespace zel5 {

class MessagePoster {
 public:
  // Posts waiting at once; one more is dropped, as a window's own full
  // queue drops it: a window that far behind is hung, not slow.
  static constexpr std::size_t kCapacity = 64;

  // Starts the thread; without one (the system gives none) every post goes
  // out at once on the caller's thread. Throws std::bad_alloc.
  MessagePoster();
  // Sends what still waits, then joins.
  ~MessagePoster();
  MessagePoster(const MessagePoster&) = delete;
  MessagePoster& operator=(const MessagePoster&) = delete;

  void Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
            std::intptr_t lParam);
  // Waits until every post given so far has gone out: a message sent after
  // it then arrives after them.
  void Flush();

 private:
  struct Pending {
    WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };

  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Pending, kCapacity> queue_{};
  std::size_t first_ = 0;
  // Waiting, and the one the thread is posting.
  std::size_t count_ = 0;
  bool stopping_ = false;
  // Last, so that it stops before the queue it reads goes.
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace zel5
