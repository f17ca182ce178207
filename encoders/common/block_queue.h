// Blocks of bytes handed from one producer thread to one consumer thread,
// in order, with a cap on the bytes held.
//
// Push copies a block in; while the queue holds blocks and this one would
// take it past the cap, it first waits for room (a block always fits an
// empty queue). Take hands the consumer the oldest block, which stays
// counted against the cap until Release. Finish says no more blocks will
// come; Abandon drops the queued blocks and refuses any more.
//
// Allocates: a buffer per block held at once, kept for reuse, each of at
// least the usual block's size; Restart makes the first few. A block
// longer than the buffer it reuses grows that buffer. Nothing else, so a
// producer and consumer in step allocate nothing, even when the blocks'
// sizes vary.
//
// Threads: Push from the producer, Take and Release from the consumer, the
// rest from either; each holds a lock only for a few list operations and,
// in Push, the copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace zel5::encoders {

class BlockQueue {
 public:
  // blockBytes: the most a block usually holds, which every buffer gets.
  BlockQueue(std::uint64_t capBytes, std::size_t blockBytes)
      : capBytes_(capBytes), blockBytes_(blockBytes) {}

  // False, with nothing queued, once the queue was abandoned (also while
  // waiting for room). Throws std::bad_alloc when no buffer can be had.
  bool Push(const std::uint8_t* bytes, std::size_t count);

  // Waits for a block: the oldest, or null once the queue was finished and
  // is empty, or was abandoned. The block is the consumer's until Release.
  const std::vector<std::uint8_t>* Take();
  void Release();

  void Finish();
  void Abandon();
  bool Abandoned() const;
  // Empty, neither finished nor abandoned; the buffers stay for reuse, and
  // there are at least kReadyBuffers of them. Only while no thread uses
  // the queue. Throws std::bad_alloc.
  void Restart();
  // A block being written, the one being copied in and one more.
  static constexpr std::size_t kReadyBuffers = 3;

  // How many Push calls waited for room.
  std::uint64_t Waits() const;

 private:
  using Buffers = std::list<std::vector<std::uint8_t>>;

  bool HasRoomFor(std::size_t count) const;

  const std::uint64_t capBytes_;
  const std::size_t blockBytes_;
  mutable std::mutex mutex_;
  std::condition_variable blockQueued_;
  std::condition_variable roomMade_;
  // Buffers move between the lists by splicing, which allocates nothing.
  Buffers queued_;
  Buffers taken_;
  Buffers spare_;
  std::uint64_t heldBytes_ = 0;  // queued and taken
  std::uint64_t waits_ = 0;
  bool finished_ = false;
  bool abandoned_ = false;
};

}  // namespace zel5::encoders
