#include "wav_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zel5::wav {
namespace {

constexpr std::int32_t kFailure = -1;

std::uint32_t Saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

}  // namespace

bool WavEncoder::WriteHeader() {
  // Once RF64, always: the header never goes back to RIFF.
  rf64_ = rf64_ || dataBytes_ > plainDataLimit_;
  const WavHeaderBytes header = WavHeader(format_, dataBytes_, rf64_);
  std::FILE* file = file_.get();
  return platform::SeekOutputFile(file, 0) &&
         std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
         platform::SeekOutputFile(file, static_cast<std::int64_t>(kHeaderBytes + dataBytes_)) &&
         std::fflush(file) == 0;
}

std::int32_t WavEncoder::Open(const char* path) {
  try {
    Close();
    if (path == nullptr) {
      return kFailure;
    }
    std::string reason;
    file_ = platform::CreateOutputFile(path, overwrite_, &reason);
    dataBytes_ = 0;
    rf64_ = false;
    failed_ = false;
    if (file_ == nullptr) {
      return kFailure;
    }
    if (!WriteHeader()) {
      file_.reset();
      return kFailure;
    }
    return 0;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t WavEncoder::Close() {
  try {
    if (file_ == nullptr) {
      return 0;
    }
    const bool updated = failed_ || WriteHeader();
    file_.reset();
    return updated ? 0 : kFailure;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t WavEncoder::AppendFrames(const void* samples, std::uint32_t byteCount) {
  const std::uint32_t wholeBytes = byteCount - byteCount % format_.nBlockAlign;
  if (wholeBytes == 0) {
    return 0;
  }
  if (std::fwrite(samples, 1, wholeBytes, file_.get()) != wholeBytes) {
    failed_ = true;
    return kFailure;
  }
  dataBytes_ += wholeBytes;
  if (!WriteHeader()) {
    failed_ = true;
    return kFailure;
  }
  return 0;
}

std::int32_t WavEncoder::WriteBlock(const void* samples, std::uint32_t byteCount) {
  try {
    if (file_ == nullptr || failed_ || (samples == nullptr && byteCount != 0)) {
      return kFailure;
    }
    return AppendFrames(samples, byteCount);
  } catch (...) {
    return kFailure;
  }
}

std::int32_t WavEncoder::QueryCounterA(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = Saturated(dataBytes_ / format_.nBlockAlign);
  return 0;
}

std::int32_t WavEncoder::QueryCounterB(std::uint32_t* value) {
  if (value == nullptr) {
    return kFailure;
  }
  *value = Saturated(dataBytes_);
  return 0;
}

std::int32_t WavEncoder::GetInfo(EncoderInfo* info) {
  // A record smaller than this one has no room for the extension field.
  if (info == nullptr || info->size < sizeof(EncoderInfo)) {
    return kFailure;
  }
  std::memset(info->extension, 0, sizeof info->extension);
  std::memcpy(info->extension, "wav", 3);
  return 0;
}

}  // namespace zel5::wav
