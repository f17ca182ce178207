// The program's global operator new and delete, counting through a header
// in front of every block: its size and whether it was counted.
#include "support/heap_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zel5::test {
namespace {

struct Header {
  std::size_t bytes;
  std::size_t offset;  // from the start of the heap block to the caller's
  bool counted;
};

// Every block the caller gets is aligned at least this much.
constexpr std::size_t kBaseAlignment = alignof(std::max_align_t);
constexpr std::size_t kHeaderRoom =
    (sizeof(Header) + kBaseAlignment - 1) / kBaseAlignment * kBaseAlignment;

std::atomic<std::int64_t> liveBlocks{0};
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::uint64_t> allocations{0};
thread_local bool counting = false;

Header* HeaderOf(void* block) {
  return reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - sizeof(Header));
}

void* Take(std::size_t bytes, std::size_t alignment) {
  alignment = alignment < kBaseAlignment ? kBaseAlignment : alignment;
  const std::size_t room = kHeaderRoom + alignment;
  if (bytes > static_cast<std::size_t>(-1) - room) {
    return nullptr;
  }
  auto* start = static_cast<unsigned char*>(std::malloc(bytes + room));
  if (start == nullptr) {
    return nullptr;
  }
  const auto first = reinterpret_cast<std::uintptr_t>(start) + kHeaderRoom;
  const std::uintptr_t aligned = (first + alignment - 1) / alignment * alignment;
  void* block = reinterpret_cast<void*>(aligned);
  *HeaderOf(block) = Header{bytes, aligned - reinterpret_cast<std::uintptr_t>(start), counting};
  if (counting) {
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  return block;
}

void Give(void* block) {
  if (block == nullptr) {
    return;
  }
  const Header header = *HeaderOf(block);
  if (header.counted) {
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(static_cast<std::int64_t>(header.bytes), std::memory_order_relaxed);
  }
  std::free(static_cast<unsigned char*>(block) - header.offset);
}

void* TakeOrThrow(std::size_t bytes, std::size_t alignment) {
  void* block = Take(bytes, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

}  // namespace

HeapProbe::Counting::Counting() : previous_(counting) {
  counting = true;
}

HeapProbe::Counting::~Counting() {
  counting = previous_;
}

HeapFigures HeapProbe::Figures() {
  return HeapFigures{liveBlocks.load(), liveBytes.load(), allocations.load()};
}

void* HeapProbe::Allocate(std::size_t bytes) {
  return Take(bytes, kBaseAlignment);
}

void HeapProbe::Release(void* block) {
  Give(block);
}

}  // namespace zel5::test

using zel5::test::Give;
using zel5::test::Take;
using zel5::test::TakeOrThrow;

void* operator new(std::size_t bytes) {
  return TakeOrThrow(bytes, 0);
}
void* operator new[](std::size_t bytes) {
  return TakeOrThrow(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return TakeOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return TakeOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return Take(bytes, 0);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return Take(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Take(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return Take(bytes, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
  Give(block);
}
void operator delete[](void* block) noexcept {
  Give(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Give(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Give(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  Give(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  Give(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  Give(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  Give(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Give(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Give(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Give(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Give(block);
}
