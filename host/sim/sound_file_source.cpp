#include "sim/sound_file_source.h"

#include <sndfile.h>

#include <algorithm>
#include <stdexcept>

#include "sim/file_length.h"

namespace zel5::host {
namespace {

// The depth a file's samples have, as a host would report it.
std::int32_t BitsOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_DOUBLE:
      return 64;
    default:
      return kDefaultBits;
  }
}

}  // namespace

struct SoundFileSource::File {
  explicit File(SNDFILE* handle) : handle(handle) {}
  ~File() { sf_close(handle); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  SNDFILE* handle;
};

SoundFileSource::SoundFileSource(const StreamOptions& options) {
  SF_INFO info{};
  SNDFILE* handle = sf_open(options.source.c_str(), SFM_READ, &info);
  if (handle == nullptr) {
    throw std::runtime_error("cannot read " + options.source +
                             " as audio: " + sf_strerror(nullptr));
  }
  file_ = std::make_unique<File>(handle);
  if (info.samplerate <= 0 || info.channels <= 0) {
    throw std::runtime_error(options.source + " has no rate or no channels");
  }
  format_ = StreamFormat{static_cast<std::uint32_t>(info.samplerate),
                         static_cast<std::uint32_t>(info.channels),
                         options.bits.value_or(BitsOf(info.format))};
  frames_ = FramesToPlay(options, static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0)),
                         format_.rate);
}

SoundFileSource::~SoundFileSource() = default;

std::size_t SoundFileSource::Read(std::span<double> left, std::span<double> right) {
  const std::size_t channels = format_.channels;
  interleaved_.resize(left.size() * channels);
  const sf_count_t read =
      sf_readf_double(file_->handle, interleaved_.data(), static_cast<sf_count_t>(left.size()));
  const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(read, 0));
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = interleaved_[i * channels];
    if (!right.empty()) {
      right[i] = interleaved_[i * channels + 1];
    }
  }
  return frames;
}

}  // namespace zel5::host
