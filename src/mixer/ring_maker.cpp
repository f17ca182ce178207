#include "mixer/ring_maker.h"

#include <new>
#include <utility>

namespace zel5 {

void RingOrder::Fulfil() {
  std::shared_ptr<StreamBuffer> ring;
  try {
    ring = std::make_shared<StreamBuffer>(input_, mixFormat_, conversion_);
  } catch (const std::bad_alloc&) {
  }
  {
    std::lock_guard hold(mutex_);
    ring_ = std::move(ring);
    ready_ = true;
  }
  made_.notify_all();
}

bool RingOrder::Ready() const {
  std::lock_guard hold(mutex_);
  return ready_;
}

std::shared_ptr<StreamBuffer> RingOrder::Take() {
  std::unique_lock hold(mutex_);
  made_.wait(hold, [this] { return ready_; });
  return std::move(ring_);
}

RingMaker::RingMaker(RingMaking making) {
  if (making == RingMaking::kWorkerThread) {
    // At normal priority, not below: Mix waits for the rings on order.
    thread_ = platform::WorkerThread::Start([this] { Run(); }, platform::WorkerPriority::kNormal);
  }
}

RingMaker::~RingMaker() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  ordered_.notify_all();
  thread_.reset();
}

std::shared_ptr<RingOrder> RingMaker::Order(const RingInput& input, const WAVEFORMATEX& mixFormat,
                                            const ConverterOptions& conversion) {
  auto order = std::make_shared<RingOrder>(input, mixFormat, conversion);
  if (thread_ == nullptr) {
    order->Fulfil();
    return order;
  }
  {
    std::lock_guard hold(mutex_);
    queue_.push_back(order);
  }
  ordered_.notify_one();
  return order;
}

void RingMaker::Run() {
  for (;;) {
    std::shared_ptr<RingOrder> order;
    {
      std::unique_lock hold(mutex_);
      ordered_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return;
      }
      order = std::move(queue_.front());
      queue_.pop_front();
    }
    order->Fulfil();
  }
}

}  // namespace zel5
