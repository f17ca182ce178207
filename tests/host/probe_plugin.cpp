// A plug-in module for the host's tests: it records every call the host
// makes, one line each, in the file that ZEL5_PROBE_LOG names:
//   mode FLAG                  at the first exportdef: the host mode flag
//   processor DECLINES         GetProcessor and what the request answered
//   buffer ID RATE CHANNELS BITS FRAMES MARK THREAD POLICY/PRIORITY L x... R x...
//                              ProcessBuffer: the stream, its mark from
//                              0x4000000A, the calling thread and its
//                              scheduling policy and priority, the samples
//   closed ID                  OnStreamClosed
//   destructor FLAGS           slot 0
//   unload                     the module leaves memory
// ZEL5_PROBE_FAULT=no-object makes exportdef give null, no-processor makes
// GetProcessor give null. ZEL5_PROBE_HOLD names one call that returns only
// ZEL5_PROBE_HOLD_MS milliseconds after it was logged: "buffer ID N" (the
// Nth buffer of stream ID), "closed ID" or "destructor".
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "zel5/host_interfaces.h"

namespace {

class ProbeLog {
 public:
  ProbeLog() {
    const char* path = std::getenv("ZEL5_PROBE_LOG");
    file_ = path != nullptr ? std::fopen(path, "w") : nullptr;
  }
  ~ProbeLog() {
    Line("unload");
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  ProbeLog(const ProbeLog&) = delete;
  ProbeLog& operator=(const ProbeLog&) = delete;

  void Line(const std::string& text) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (file_ != nullptr) {
      std::fputs((text + "\n").c_str(), file_);
      std::fflush(file_);
    }
  }

 private:
  std::mutex lock_;
  std::FILE* file_;
};

ProbeLog probeLog;

// Holds the call named by ZEL5_PROBE_HOLD; counts the buffers of every
// stream to find the Nth.
class Hold {
 public:
  Hold() {
    const char* call = std::getenv("ZEL5_PROBE_HOLD");
    const char* ms = std::getenv("ZEL5_PROBE_HOLD_MS");
    if (call != nullptr && ms != nullptr) {
      call_ = call;
      hold_ = std::chrono::milliseconds(std::atoi(ms));
    }
  }

  void Buffer(std::uint32_t stream) {
    int n = 0;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      n = ++buffers_[stream];
    }
    If("buffer " + std::to_string(stream) + " " + std::to_string(n));
  }
  void If(const std::string& call) {
    if (call == call_) {
      std::this_thread::sleep_for(hold_);
    }
  }

 private:
  std::string call_;
  std::chrono::milliseconds hold_{0};
  std::mutex lock_;
  std::map<std::uint32_t, int> buffers_;
};

Hold hold;

bool Fault(const char* name) {
  const char* fault = std::getenv("ZEL5_PROBE_FAULT");
  return fault != nullptr && std::string(fault) == name;
}

// The calling thread's scheduling policy and priority, as "1/50" for
// SCHED_FIFO at 50.
std::string Scheduling() {
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  return std::to_string(policy) + "/" + std::to_string(param.sched_priority);
}

// Exact: a hexadecimal double reads back to the same bits.
std::string Samples(const double* samples, std::uint32_t count) {
  std::string text;
  char number[64];
  for (std::uint32_t i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, " %a", samples[i]);
    text += number;
  }
  return text;
}

class Probe final : public zel5::FilterInterface, public zel5::StreamProcessor {
 public:
  void* DestructorSlot(std::uint32_t flags) override {
    probeLog.Line("destructor " + std::to_string(flags));
    hold.If("destructor");
    return static_cast<zel5::FilterInterface*>(this);
  }
  std::uint32_t GetPluginId() override { return 0x4000FFFFu; }
  std::uint32_t GetFlags() override { return 0; }
  const char* GetName() override { return "probe"; }
  const char* GetVersionText() override { return "1"; }
  zel5::StreamProcessor* GetProcessor(zel5::ProcessorRequest* request) override {
    probeLog.Line("processor " + std::to_string(request->DeclinesProcessor()));
    return Fault("no-processor") ? nullptr : this;
  }
  void OnStreamClosed(std::uint32_t, zel5::HostStream* stream) override {
    probeLog.Line("closed " + std::to_string(stream->GetStreamId()));
    hold.If("closed " + std::to_string(stream->GetStreamId()));
  }
  void ProcessBuffer(zel5::HostStream* stream) override {
    const SampleBlock* block = stream->GetSamples();
    std::string line =
        "buffer " + std::to_string(stream->GetStreamId()) + " " +
        std::to_string(stream->GetSampleRate()) + " " + std::to_string(stream->GetChannels()) +
        " " + std::to_string(stream->GetBitsPerSample()) + " " + std::to_string(block->count) +
        " " + std::to_string(stream->GetMark(ZEL5_FOREIGN_MARK_PLUGIN_ID)) + " " +
        std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + " " +
        Scheduling();
    if (block->left != nullptr) {
      line += " L" + Samples(block->left, block->count);
    }
    if (block->right != nullptr) {
      line += " R" + Samples(block->right, block->count);
    }
    probeLog.Line(line);
    hold.Buffer(stream->GetStreamId());
  }
  void AuxiliaryCall(std::uint32_t) override {}
};

Probe probe;

}  // namespace

extern "C" ZEL5_EXPORT zel5::FilterInterface* exportdef() {
  static const bool once = [] {
    zel5::HostModeService* mode = GetConfiguration()->GetHostModeService();
    probeLog.Line("mode " + std::to_string(mode->GetModeFlag()));
    return true;
  }();
  static_cast<void>(once);
  return Fault("no-object") ? nullptr : &probe;
}
