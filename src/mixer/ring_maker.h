// Makes the rings of new streams away from the host's threads. A ring's
// converter designs its filters when it is made, for up to a few
// milliseconds: the host's thread that brings a stream's first block hands
// the order over and goes on, and the mixer keeps that stream's blocks
// until the ring is there.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "mixer/stream_buffer.h"
#include "platform/worker_thread.h"

namespace zel5 {

// Where rings are made.
enum class RingMaking {
  // On the maker's own thread; on the calling thread when the system gives
  // no thread.
  kWorkerThread,
  // At once, on the thread that orders: what a caller that must know each
  // ring's audio the moment its block came asks for.
  kCallingThread,
};

// One ring on order. Shared by the thread that ordered it and the maker.
class RingOrder {
 public:
  RingOrder(const RingInput& input, const WAVEFORMATEX& mixFormat,
            const ConverterOptions& conversion)
      : input_(input), mixFormat_(mixFormat), conversion_(conversion) {}
  RingOrder(const RingOrder&) = delete;
  RingOrder& operator=(const RingOrder&) = delete;

  // Makes the ring, or records that memory ran out. Once, on any thread.
  void Fulfil();
  // Made (or failed); never waits.
  bool Ready() const;
  // Waits until made; the ring, or null when memory ran out. Once. Shared:
  // a host thread may still convert into it after its stream closed.
  std::shared_ptr<StreamBuffer> Take();

 private:
  const RingInput input_;
  const WAVEFORMATEX mixFormat_;
  const ConverterOptions conversion_;
  mutable std::mutex mutex_;
  std::condition_variable made_;
  bool ready_ = false;
  std::shared_ptr<StreamBuffer> ring_;
};

class RingMaker {
 public:
  // Starts the maker's thread for kWorkerThread.
  explicit RingMaker(RingMaking making);
  // Stops the thread after the ring it is making; orders not begun are
  // dropped.
  ~RingMaker();
  RingMaker(const RingMaker&) = delete;
  RingMaker& operator=(const RingMaker&) = delete;

  // A ring for the stream, made at once or queued for the thread. Throws
  // std::bad_alloc for the order itself.
  std::shared_ptr<RingOrder> Order(const RingInput& input, const WAVEFORMATEX& mixFormat,
                                   const ConverterOptions& conversion);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable ordered_;
  std::deque<std::shared_ptr<RingOrder>> queue_;
  bool stopping_ = false;
  // Last, so that it stops before the queue it reads goes.
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace zel5
