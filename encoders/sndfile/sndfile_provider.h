// One provider per file format of sndfile_formats.h. Describe sees only the
// settings, so its first two values are the sample rate and channels of the
// last encoder this provider made (0s before the first); the third is the
// setting the encoder uses (16, the bits per sample, for WAV).
#pragma once

#include <cstdint>

#include "sndfile_formats.h"
#include "zel5/encoder_api.h"

namespace zel5::sndfile {

class SndfileEncoder;

class SndfileProvider final : public zel5::EncoderProvider {
 public:
  explicit SndfileProvider(const SndfileFormat& format) : format_(format) {}

  std::uint32_t GetId() override { return format_.description.id; }
  // Non-zero, with the name and values still written, when the settings
  // hold a value out of range.
  std::int32_t Describe(const std::uint8_t* settings, char* name, std::uint32_t nameSize,
                        std::int32_t* value0, std::int32_t* value1, std::int32_t* value2) override;
  // A SndfileEncoder wrapped in a QueuedEncoder, so that it encodes and
  // writes on a thread of its own. Fails for a format other than 16-bit PCM
  // mono or stereo, a rate the file format cannot hold, or a setting out of
  // range.
  std::int32_t CreateEncoder(const WAVEFORMATEX* format, const std::uint8_t* settings,
                             Encoder** encoder) override;
  std::int32_t DestroyEncoder(Encoder* encoder) override;

  // The encoder that CreateEncoder wraps, unwrapped and synchronous, for the
  // library's tests.
  SndfileEncoder* Create(const WAVEFORMATEX& format, const std::uint8_t* settings);

  const SndfileFormat& Format() const { return format_; }

 private:
  SndfileFormat format_;
  WAVEFORMATEX lastFormat_{};
};

}  // namespace zel5::sndfile
