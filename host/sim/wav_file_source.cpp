// The file source where libsndfile is not at hand (Windows): 16-bit PCM WAV
// files read by the tools' own reader, scaled as libsndfile scales them
// (s / 32768), so a file plays the same on both systems.
#include <fstream>
#include <stdexcept>

#include "common/wav_reader.h"
#include "sim/file_length.h"
#include "sim/sound_file_source.h"

namespace zel5::host {

struct SoundFileSource::File {
  std::ifstream in;
  std::unique_ptr<tools::WavReader> reader;
  std::vector<std::int16_t> samples;
};

SoundFileSource::SoundFileSource(const StreamOptions& options) : file_(std::make_unique<File>()) {
  file_->in.open(options.source, std::ios::binary);
  if (!file_->in) {
    throw std::runtime_error("cannot open " + options.source);
  }
  file_->reader = std::make_unique<tools::WavReader>(file_->in, options.source);
  const tools::WavFormat& wav = file_->reader->format();
  format_ = StreamFormat{wav.rate, wav.channels, options.bits.value_or(16)};
  frames_ = FramesToPlay(options, file_->reader->frames(), format_.rate);
}

SoundFileSource::~SoundFileSource() = default;

std::size_t SoundFileSource::Read(std::span<double> left, std::span<double> right) {
  const std::size_t channels = format_.channels;
  file_->samples.resize(left.size() * channels);
  const std::size_t frames = file_->reader->ReadFrames(file_->samples);
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = file_->samples[i * channels] / 32768.0;
    if (!right.empty()) {
      right[i] = file_->samples[i * channels + 1] / 32768.0;
    }
  }
  return frames;
}

}  // namespace zel5::host
