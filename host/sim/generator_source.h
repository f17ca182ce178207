// A generated stream: for every channel, gain times the generator
// zel5-signal would make for it, so both give the same doubles.
#pragma once

#include <memory>
#include <vector>

#include "signals/signal_generator.h"
#include "sim/host_options.h"
#include "sim/stream_source.h"

namespace zel5::host {

class GeneratorSource final : public StreamSource {
 public:
  // options.signal must be set.
  explicit GeneratorSource(const StreamOptions& options);

  const StreamFormat& format() const override { return format_; }
  std::uint64_t frames() const override { return frames_; }
  std::size_t Read(std::span<double> left, std::span<double> right) override;

 private:
  StreamFormat format_;
  std::uint64_t frames_;
  double gain_;
  // Channels 0 and 1 only: the stream hands no others, and no generator
  // depends on another channel's.
  std::vector<std::unique_ptr<signals::SignalGenerator>> generators_;
};

}  // namespace zel5::host
