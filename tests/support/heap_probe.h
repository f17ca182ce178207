// What the heap holds of the allocations one thread makes inside a Counting
// scope: blocks and bytes still live, and how many allocations were made.
//
// It counts in this program's own replacement of the global operator new
// and delete (heap_probe.cpp, linked only into the programs that use it),
// not through an OS call: so it needs nothing of the platform, counts alike
// under every sanitizer and on Windows, and counts calls as well as bytes.
// malloc is not seen; the IIR library's aligned blocks are, once its heap is
// swapped for Allocate and Release (nspSetHeap).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel5::test {

struct HeapFigures {
  std::int64_t liveBlocks;
  std::int64_t liveBytes;
  std::uint64_t allocations;  // made since the program started
  bool operator==(const HeapFigures&) const = default;
};

class HeapProbe {
 public:
  // While one lives, this thread's allocations are counted; a counted block
  // is uncounted when it is freed, on any thread.
  class Counting {
   public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;

   private:
    bool previous_;
  };

  static HeapFigures Figures();

  // The probe's heap, in the form that nspSetHeap takes.
  static void* Allocate(std::size_t bytes);
  static void Release(void* block);
};

}  // namespace zel5::test
