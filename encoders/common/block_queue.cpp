#include "block_queue.h"

#include <algorithm>

namespace zel5::encoders {

bool BlockQueue::HasRoomFor(std::size_t count) const {
  return heldBytes_ == 0 || heldBytes_ + count <= capBytes_;
}

bool BlockQueue::Push(const std::uint8_t* bytes, std::size_t count) {
  std::unique_lock lock(mutex_);
  if (!abandoned_ && !HasRoomFor(count)) {
    ++waits_;
    roomMade_.wait(lock, [&] { return abandoned_ || HasRoomFor(count); });
  }
  if (abandoned_) {
    return false;
  }
  if (spare_.empty()) {
    spare_.emplace_back();
  }
  std::vector<std::uint8_t>& buffer = spare_.front();
  if (buffer.capacity() < count) {
    buffer.reserve(std::max(count, blockBytes_));
  }
  buffer.assign(bytes, bytes + count);
  queued_.splice(queued_.end(), spare_, spare_.begin());
  heldBytes_ += count;
  lock.unlock();
  blockQueued_.notify_one();
  return true;
}

const std::vector<std::uint8_t>* BlockQueue::Take() {
  std::unique_lock lock(mutex_);
  blockQueued_.wait(lock, [&] { return abandoned_ || finished_ || !queued_.empty(); });
  if (abandoned_ || queued_.empty()) {
    return nullptr;
  }
  taken_.splice(taken_.end(), queued_, queued_.begin());
  return &taken_.back();
}

void BlockQueue::Release() {
  {
    std::lock_guard lock(mutex_);
    for (const std::vector<std::uint8_t>& block : taken_) {
      heldBytes_ -= block.size();
    }
    spare_.splice(spare_.end(), taken_);
  }
  roomMade_.notify_all();
}

void BlockQueue::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  blockQueued_.notify_all();
}

void BlockQueue::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    for (const std::vector<std::uint8_t>& block : queued_) {
      heldBytes_ -= block.size();
    }
    spare_.splice(spare_.end(), queued_);
  }
  roomMade_.notify_all();
  blockQueued_.notify_all();
}

bool BlockQueue::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

void BlockQueue::Restart() {
  std::lock_guard lock(mutex_);
  spare_.splice(spare_.end(), queued_);
  spare_.splice(spare_.end(), taken_);
  while (spare_.size() < kReadyBuffers) {
    spare_.emplace_back().reserve(blockBytes_);
  }
  heldBytes_ = 0;
  finished_ = false;
  abandoned_ = false;
}

std::uint64_t BlockQueue::Waits() const {
  std::lock_guard lock(mutex_);
  return waits_;
}

}  // namespace zel5::encoders
