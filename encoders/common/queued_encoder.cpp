#include "zel5/encoders/queued_encoder.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "block_queue.h"
#include "platform/worker_thread.h"

namespace zel5::encoders {
namespace {

constexpr std::int32_t kFailure = -1;

std::uint64_t CapBytes(const WAVEFORMATEX& format, const QueueCap& cap) {
  const double seconds = std::max(cap.seconds, 0.0) * format.nAvgBytesPerSec;
  return std::min(cap.bytes, static_cast<std::uint64_t>(std::min(seconds, 1e18)));
}

}  // namespace

struct QueuedEncoder::State {
  State(Owned wrapped, std::uint64_t capBytes, std::size_t blockBytes)
      : inner(std::move(wrapped)), queue(capBytes, blockBytes) {}

  // The writer thread's body: hands every queued block to the wrapped
  // encoder, until the queue is finished and empty or a block fails.
  void Write() {
    try {
      while (const std::vector<std::uint8_t>* block = queue.Take()) {
        if (!WriteOne(*block)) {
          // Abandoned before the block makes room, so that a call waiting
          // for room fails rather than queue a block that is never written.
          queue.Abandon();
          queue.Release();
          return;
        }
        queue.Release();
      }
    } catch (...) {
      // A writer that cannot go on must not leave callers waiting for room.
      queue.Abandon();
    }
  }

  bool WriteOne(const std::vector<std::uint8_t>& block) {
    std::int32_t result = kFailure;
    try {
      result = inner->WriteBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    } catch (...) {
    }
    ReadCounters();
    return result == 0;
  }

  // Never beside the writer's calls into the wrapped encoder: on the writer
  // thread after each block, on the caller's before the first block is
  // queued and after the join.
  void ReadCounters() {
    std::uint32_t value = 0;
    try {
      if (inner->QueryCounterA(&value) == 0) {
        counterA = value;
      }
      if (inner->QueryCounterB(&value) == 0) {
        counterB = value;
      }
    } catch (...) {
    }
  }

  // On Windows returns once the writer runs (WorkerThread::Start waits for
  // it), so a Close inside a module's unload finds it started.
  bool StartWriter() {
    writer =
        platform::WorkerThread::Start([this] { Write(); }, platform::WorkerPriority::kBelowAudio);
    return writer != nullptr;
  }

  void StopWriter() {
    queue.Finish();
    writer->Join();
    writer.reset();
  }

  Owned inner;
  BlockQueue queue;
  std::unique_ptr<platform::WorkerThread> writer;
  std::atomic<std::uint32_t> counterA{0};
  std::atomic<std::uint32_t> counterB{0};
};

QueuedEncoder::QueuedEncoder(Owned inner, const WAVEFORMATEX& format, QueueCap cap)
    : state_(std::make_unique<State>(std::move(inner), CapBytes(format, cap),
                                     // A second: the most the plug-in mixes into one block.
                                     format.nAvgBytesPerSec)) {}

QueuedEncoder::~QueuedEncoder() {
  if (state_->writer != nullptr) {
    Close();
  }
}

std::int32_t QueuedEncoder::Open(const char* path) {
  try {
    if (state_->writer != nullptr) {
      Close();
    }
    state_->queue.Restart();
    // The thread first: without one there is no recording, and no file is
    // made.
    if (!state_->StartWriter()) {
      return kFailure;
    }
    std::int32_t result = kFailure;
    try {
      result = state_->inner->Open(path);
    } catch (...) {
    }
    state_->ReadCounters();
    if (result != 0) {
      state_->StopWriter();
    }
    return result;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t QueuedEncoder::Close() {
  try {
    bool written = true;
    if (state_->writer != nullptr) {
      state_->StopWriter();
      written = !state_->queue.Abandoned();
    }
    std::int32_t closed = kFailure;
    try {
      closed = state_->inner->Close();
    } catch (...) {
    }
    return written && closed == 0 ? 0 : kFailure;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t QueuedEncoder::WriteBlock(const void* samples, std::uint32_t byteCount) {
  try {
    if (state_->writer == nullptr || (samples == nullptr && byteCount != 0)) {
      return kFailure;
    }
    if (byteCount == 0) {
      return state_->queue.Abandoned() ? kFailure : 0;
    }
    return state_->queue.Push(static_cast<const std::uint8_t*>(samples), byteCount) ? 0 : kFailure;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t QueuedEncoder::QueryCounterA(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = state_->counterA;
  return 0;
}

std::int32_t QueuedEncoder::QueryCounterB(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = state_->counterB;
  return 0;
}

std::int32_t QueuedEncoder::GetInfo(EncoderInfo* info) {
  try {
    return state_->inner->GetInfo(info);
  } catch (...) {
    return kFailure;
  }
}

std::uint64_t QueuedEncoder::CapWaits() const {
  return state_->queue.Waits();
}

}  // namespace zel5::encoders
