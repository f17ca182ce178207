// An encoder that writes on a thread of its own: it wraps a synchronous
// encoder (one that encodes and writes inside WriteBlock) so that the
// plug-in's calls, which run on the host's audio threads, only copy.
//
// Takes: the wrapped encoder (not null), owned and deleted as its own
// type; the mix format, for the queue's cap in seconds of audio.
//
// Open starts the writer thread, then opens the wrapped encoder on the
// calling thread. WriteBlock copies the block into a queue and returns;
// the writer thread hands the blocks, in order and whole, to the wrapped
// encoder's WriteBlock. Close lets the writer write what is queued, joins
// it, then closes the wrapped encoder on the calling thread; the destructor
// closes if Close was not called. No thread of this encoder runs after
// Close or the destructor, so its library may be freed right after
// DestroyEncoder; the join also returns inside a Windows module's unload
// (platform::WorkerThread). The wrapped encoder is never called from two
// threads at once, but for GetInfo: it forwards on the calling thread at
// once, so a wrapped GetInfo may only read what never changes (the plug-in
// calls it before Open anyway).
//
// Gives back: counter A and B as the wrapped encoder answered them after
// the last block the writer handed it, so they count what reached the
// file, not what waits in the queue. WriteBlock answers 0 once the block
// is queued. No audio is dropped: the queue grows while the disk falls
// behind, up to the cap (QueueCap, 30 s of audio or 32 MiB, whichever is
// less); past it WriteBlock waits for room, and CapWaits counts the calls
// that waited. When the wrapped encoder's WriteBlock fails or throws, the
// writer stops: nothing more is written, the queued blocks are dropped,
// the counters stay, every later WriteBlock answers non-zero, and so does
// the Close that ends the recording. No exception leaves an operation.
//
// Allocates: the queue's block buffers, reused; a new one only when the
// queue holds more blocks than ever before in this encoder's life, or a
// block is longer than the buffer it reuses. Open starts the writer
// (platform::WorkerThread, one small allocation). In steady state
// WriteBlock allocates nothing.
//
// Threads: the operations are called one at a time, from any thread (the
// host's buffer calls); only WriteBlock past the cap and Close wait for
// the writer.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "zel5/encoder_api.h"

namespace zel5::encoders {

// How much audio may wait for the writer. 30 s rides out a disk that
// stalls for seconds (a drive spinning up, a network share, a scan);
// a disk further behind is failing. The byte bound keeps the highest
// rates from taking more than a 32-bit host can spare.
struct QueueCap {
  double seconds = 30.0;
  std::uint64_t bytes = std::uint64_t{32} << 20;
};

class QueuedEncoder final : public zel5::Encoder {
 public:
  template <typename Inner>
  QueuedEncoder(std::unique_ptr<Inner> inner, const WAVEFORMATEX& format, QueueCap cap = {})
      : QueuedEncoder(Owned(inner.release(), &DeleteAs<Inner>), format, cap) {
    static_assert(std::is_base_of_v<zel5::Encoder, Inner>);
  }
  ~QueuedEncoder();
  QueuedEncoder(const QueuedEncoder&) = delete;
  QueuedEncoder& operator=(const QueuedEncoder&) = delete;

  std::int32_t Open(const char* path) override;
  std::int32_t Close() override;
  std::int32_t WriteBlock(const void* samples, std::uint32_t byteCount) override;
  std::int32_t QueryCounterA(std::uint32_t* value) override;
  std::int32_t QueryCounterB(std::uint32_t* value) override;
  std::int32_t GetInfo(EncoderInfo* info) override;

  // How many WriteBlock calls waited for room past the cap since this
  // encoder was made. Any thread.
  std::uint64_t CapWaits() const;

 private:
  using Owned = std::unique_ptr<zel5::Encoder, void (*)(zel5::Encoder*)>;
  template <typename Inner>
  static void DeleteAs(zel5::Encoder* encoder) {
    delete static_cast<Inner*>(encoder);
  }
  QueuedEncoder(Owned inner, const WAVEFORMATEX& format, QueueCap cap);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zel5::encoders
