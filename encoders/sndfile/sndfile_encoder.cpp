#include "sndfile_encoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace zel5::sndfile {
namespace {

constexpr std::int32_t kFailure = -1;

// How much audio an Opus page holds at most before libsndfile closes it and
// writes it out: what a crash can lose beyond the encoder's own delay.
constexpr double kOpusPageMilliseconds = 100.0;

std::uint32_t Saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

bool Command(SNDFILE* sndfile, int command, double value) {
  return sf_command(sndfile, command, &value, sizeof value) == SF_TRUE;
}

// libsndfile's Opus encoder maps a compression level c to
// (int)((1 - c) * 250000 + 6000) bit/s per channel, meant for c in [0, 1]
// (6 to 256 kbit/s per channel). It takes levels beyond as they come, which
// the setting's range needs: 3 kbit/s per channel for 6 in stereo, 256 for
// 256 in mono. The half bit keeps the truncation from landing one below.
double OpusCompression(std::int32_t kbits, std::uint16_t channels) {
  const double perChannel = kbits * 1000.0 / channels;
  return 1.0 - (perChannel + 0.5 - 6000.0) / 250000.0;
}

// libsndfile's MP3 encoder at 32 kHz and up maps c in [0, 1] to
// (int)(320 - c * 288) kbit/s.
double Mp3Compression(std::int32_t kbits) {
  return std::max(0.0, (320.0 - kbits - 0.5) / 288.0);
}

}  // namespace

bool SndfileEncoder::Configure() {
  switch (fileFormat_.codec) {
    case Codec::kWav:
      // A RIFF/WAVE header while the data fits one, RF64 beyond.
      return sf_command(sndfile_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE) == SF_TRUE;
    case Codec::kFlac:
      return Command(sndfile_, SFC_SET_COMPRESSION_LEVEL, setting_ / 8.0);
    case Codec::kVorbis:
      return Command(sndfile_, SFC_SET_VBR_ENCODING_QUALITY, setting_ / 10.0);
    case Codec::kOpus: {
      // This command answers 0 whether or not it took; its effect shows in
      // the pages (the tests measure what a crash loses).
      double latency = kOpusPageMilliseconds;
      sf_command(sndfile_, SFC_SET_OGG_PAGE_LATENCY_MS, &latency, sizeof latency);
      return Command(sndfile_, SFC_SET_COMPRESSION_LEVEL,
                     OpusCompression(setting_, format_.nChannels));
    }
    case Codec::kMp3: {
      // Constant bitrate: the setting names it. The command answers 0 when
      // it took, so the mode is read back instead.
      int mode = SF_BITRATE_MODE_CONSTANT;
      sf_command(sndfile_, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
      return sf_command(sndfile_, SFC_GET_BITRATE_MODE, nullptr, 0) == SF_BITRATE_MODE_CONSTANT &&
             Command(sndfile_, SFC_SET_COMPRESSION_LEVEL,
                     Mp3Compression(EffectiveSetting(fileFormat_, setting_)));
    }
  }
  return false;
}

std::int32_t SndfileEncoder::Open(const char* path) {
  try {
    Close();
    frames_ = 0;
    fileBytes_ = 0;
    failed_ = false;
    if (path == nullptr) {
      return kFailure;
    }
    std::string reason;
    file_ = platform::CreateOutputFile(path, overwrite_, &reason);
    if (file_ == nullptr) {
      return kFailure;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(format_.nSamplesPerSec);
    info.channels = format_.nChannels;
    info.format = fileFormat_.sfFormat;
    // The descriptor stays ours: file_ closes it after sf_close.
    sndfile_ = sf_open_fd(platform::OutputFileDescriptor(file_.get()), SFM_WRITE, &info, SF_FALSE);
    if (sndfile_ == nullptr || !Configure() || !AfterBlock()) {
      if (sndfile_ != nullptr) {
        sf_close(sndfile_);
        sndfile_ = nullptr;
      }
      file_.reset();
      // The file is ours (made new, or emptied on request): leave none
      // behind that holds no recording.
      std::remove(path);
      return kFailure;
    }
    return 0;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t SndfileEncoder::Close() {
  if (sndfile_ == nullptr) {
    file_.reset();
    return 0;
  }
  // sf_close finishes the file: the final header, FLAC's STREAMINFO, the
  // last Ogg page, LAME's tag.
  const bool closed = sf_close(sndfile_) == 0;
  sndfile_ = nullptr;
  const bool flushed = std::fflush(file_.get()) == 0;
  file_.reset();
  return closed && flushed ? 0 : kFailure;
}

bool SndfileEncoder::AfterBlock() {
  if (fileFormat_.codec == Codec::kWav &&
      sf_command(sndfile_, SFC_UPDATE_HEADER_NOW, nullptr, 0) != 0) {
    return false;
  }
  const std::optional<std::uint64_t> size = platform::OutputFileSize(file_.get());
  if (!size) {
    return false;
  }
  fileBytes_ = *size;
  return sf_error(sndfile_) == SF_ERR_NO_ERROR;
}

std::int32_t SndfileEncoder::WriteBlock(const void* samples, std::uint32_t byteCount) {
  try {
    if (sndfile_ == nullptr || failed_ || (samples == nullptr && byteCount != 0)) {
      return kFailure;
    }
    const std::uint32_t frames = byteCount / format_.nBlockAlign;
    if (frames == 0) {
      return 0;
    }
    // The samples go in as 32-bit integers, 16-bit sample << 16, which every
    // 16-bit format turns back exactly: libsndfile 1.2.0's MP3 encoder
    // garbles stereo written as 16-bit samples (sf_writef_short), and its
    // 32-bit path is right. Copying also frees libsndfile from the
    // alignment of the host's buffer.
    const std::size_t count = static_cast<std::size_t>(frames) * format_.nChannels;
    block_.resize(count);
    const auto* bytes = static_cast<const std::uint8_t*>(samples);
    for (std::size_t i = 0; i < count; ++i) {
      const auto sample = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      block_[i] = static_cast<std::int32_t>(sample) * 65536;
    }
    const sf_count_t written = sf_writef_int(sndfile_, block_.data(), frames);
    if (written > 0) {
      frames_ += static_cast<std::uint64_t>(written);
    }
    if (written != static_cast<sf_count_t>(frames) || !AfterBlock()) {
      failed_ = true;
      return kFailure;
    }
    return 0;
  } catch (...) {
    failed_ = true;
    return kFailure;
  }
}

bool SndfileEncoder::SkipForTest(std::uint64_t bytes) {
  if (sndfile_ == nullptr || bytes % format_.nBlockAlign != 0) {
    return false;
  }
  // libsndfile writes sequentially and leaves the position at the end.
  const std::optional<std::uint64_t> size = platform::OutputFileSize(file_.get());
  return size && platform::SeekOutputFile(file_.get(), static_cast<std::int64_t>(*size + bytes));
}

std::int32_t SndfileEncoder::QueryCounterA(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = Saturated(frames_);
  return 0;
}

std::int32_t SndfileEncoder::QueryCounterB(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = Saturated(fileBytes_);
  return 0;
}

std::int32_t SndfileEncoder::GetInfo(EncoderInfo* info) {
  if (info == nullptr || info->size < sizeof(EncoderInfo)) {
    return kFailure;
  }
  std::memset(info->extension, 0, sizeof info->extension);
  std::strncpy(info->extension, fileFormat_.description.extension, sizeof info->extension - 1);
  return 0;
}

}  // namespace zel5::sndfile
