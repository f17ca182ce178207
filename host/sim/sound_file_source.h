// A stream read from an audio file through libsndfile, as doubles with the
// library's own scaling (a 16-bit sample s becomes s / 32768). Where
// libsndfile is not at hand (Windows), 16-bit PCM WAV files alone, scaled the
// same way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/host_options.h"
#include "sim/stream_source.h"

namespace zel5::host {

class SoundFileSource final : public StreamSource {
 public:
  // Opens options.source; throws std::runtime_error naming it when it is not
  // an audio file libsndfile reads, or when --seconds is less than a frame.
  explicit SoundFileSource(const StreamOptions& options);
  ~SoundFileSource() override;

  const StreamFormat& format() const override { return format_; }
  std::uint64_t frames() const override { return frames_; }
  std::size_t Read(std::span<double> left, std::span<double> right) override;

 private:
  struct File;
  std::unique_ptr<File> file_;
  StreamFormat format_;
  std::uint64_t frames_ = 0;
  std::vector<double> interleaved_;
};

}  // namespace zel5::host
