// The probe plug-in's log, read back: its lines in order, and the buffers
// parsed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zel5::host::testing {

struct ProbeBuffer {
  std::uint32_t stream = 0;
  std::uint32_t rate = 0;
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::uint32_t frames = 0;
  std::int32_t mark = 0;
  std::string thread;
  std::string scheduling;  // the thread's policy and priority: "1/50"
  std::vector<double> left;
  std::vector<double> right;  // empty for one channel
};

struct ProbeLog {
  std::vector<std::string> lines;  // every line, buffers included
  std::vector<ProbeBuffer> buffers;

  // Every line, buffers cut to "buffer ID": the order of events without
  // the samples.
  std::vector<std::string> Events() const;
  std::vector<ProbeBuffer> BuffersOf(std::uint32_t stream) const;
  // A stream's channel, all blocks one after the other.
  std::vector<double> Channel(std::uint32_t stream, bool right) const;
};

ProbeLog ReadProbeLog(const std::string& path);

}  // namespace zel5::host::testing
