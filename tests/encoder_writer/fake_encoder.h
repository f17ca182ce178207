// A synchronous encoder that keeps in memory what it is given, for the
// tests of the queued encoder that wraps it. Its WriteBlock can take a set
// time, wait at a gate the test opens block by block, and fail or throw
// from a given block on. What it saw goes into a log that the test keeps
// after the wrapper has deleted the fake.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zel5/encoder_api.h"

namespace zel5::test {

// Lets the fake's WriteBlock calls through one by one, as the test allows.
class WriteGate {
 public:
  void Allow(int blocks) {
    {
      std::lock_guard lock(mutex_);
      allowed_ += blocks;
    }
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return allowed_ > 0; });
    --allowed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int allowed_ = 0;
};

struct FakeLog {
  std::mutex mutex;
  std::vector<std::string> blocks;  // as written, in order
  std::vector<std::thread::id> writeThreads;
  int opens = 0;
  int closes = 0;
  int overlaps = 0;  // calls that came while another was running
  bool deleted = false;

  std::string Written() {
    std::lock_guard lock(mutex);
    std::string all;
    for (const std::string& block : blocks) {
      all += block;
    }
    return all;
  }
  std::size_t BlockCount() {
    std::lock_guard lock(mutex);
    return blocks.size();
  }
};

struct FakeBehaviour {
  std::chrono::milliseconds writeTime{0};
  std::shared_ptr<WriteGate> gate;  // none: no waiting
  std::size_t failFromBlock = SIZE_MAX;
  bool throws = false;  // rather than answer non-zero, where it fails
  std::int32_t openResult = 0;
};

class FakeEncoder final : public zel5::Encoder {
 public:
  static constexpr std::uint32_t kFrameBytes = 4;

  FakeEncoder(std::shared_ptr<FakeLog> log, FakeBehaviour behaviour)
      : log_(std::move(log)), behaviour_(std::move(behaviour)) {}
  ~FakeEncoder() {
    std::lock_guard lock(log_->mutex);
    log_->deleted = true;
  }

  std::int32_t Open(const char*) override {
    const Call call(*this);
    std::lock_guard lock(log_->mutex);
    ++log_->opens;
    bytes_ = 0;
    return behaviour_.openResult;
  }
  std::int32_t Close() override {
    const Call call(*this);
    std::lock_guard lock(log_->mutex);
    ++log_->closes;
    return 0;
  }
  std::int32_t WriteBlock(const void* samples, std::uint32_t byteCount) override {
    const Call call(*this);
    std::this_thread::sleep_for(behaviour_.writeTime);
    if (behaviour_.gate != nullptr) {
      behaviour_.gate->Pass();
    }
    std::lock_guard lock(log_->mutex);
    log_->writeThreads.push_back(std::this_thread::get_id());
    if (log_->blocks.size() + failures_ >= behaviour_.failFromBlock) {
      ++failures_;
      if (behaviour_.throws) {
        throw std::runtime_error("disk on fire");
      }
      return -1;
    }
    log_->blocks.emplace_back(static_cast<const char*>(samples), byteCount);
    bytes_ += byteCount;
    return 0;
  }
  std::int32_t QueryCounterA(std::uint32_t* value) override {
    const Call call(*this);
    *value = static_cast<std::uint32_t>(bytes_ / kFrameBytes);
    return 0;
  }
  std::int32_t QueryCounterB(std::uint32_t* value) override {
    const Call call(*this);
    *value = static_cast<std::uint32_t>(bytes_);
    return 0;
  }
  std::int32_t GetInfo(EncoderInfo* info) override {
    const Call call(*this);
    std::strcpy(info->extension, "fake");
    return 0;
  }

 private:
  // Marks a call as running, and counts one that finds another running.
  class Call {
   public:
    explicit Call(FakeEncoder& fake) : fake_(fake) {
      if (fake_.inside_.fetch_add(1) != 0) {
        std::lock_guard lock(fake_.log_->mutex);
        ++fake_.log_->overlaps;
      }
    }
    ~Call() { fake_.inside_.fetch_sub(1); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    FakeEncoder& fake_;
  };

  std::shared_ptr<FakeLog> log_;
  FakeBehaviour behaviour_;
  std::atomic<int> inside_{0};
  std::size_t failures_ = 0;
  std::uint64_t bytes_ = 0;  // unguarded: the wrapper must never call twice at once
};

}  // namespace zel5::test
