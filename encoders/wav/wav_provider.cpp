#include "wav_provider.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "encoder_settings_fields.h"
#include "provider_answers.h"
#include "wav_encoder.h"

namespace zel5::wav {
namespace {

constexpr std::int32_t kFailure = -1;

}  // namespace

std::int32_t WavProvider::Describe(const std::uint8_t*, char* name, std::uint32_t nameSize,
                                   std::int32_t* value0, std::int32_t* value1,
                                   std::int32_t* value2) {
  if (name != nullptr && nameSize != 0) {
    const std::size_t length =
        std::min<std::size_t>(std::strlen(kWavDescription.name), nameSize - 1);
    std::memcpy(name, kWavDescription.name, length);
    name[length] = '\0';
  }
  encoders::StoreIfPlace(value0, static_cast<std::int32_t>(lastFormat_.nSamplesPerSec));
  encoders::StoreIfPlace(value1, lastFormat_.nChannels);
  encoders::StoreIfPlace(value2, lastFormat_.wBitsPerSample);
  return 0;
}

std::int32_t WavProvider::CreateEncoder(const WAVEFORMATEX* format, const std::uint8_t* settings,
                                        Encoder** encoder) {
  if (format == nullptr || encoder == nullptr || !encoders::IsMixFormat(*format)) {
    return kFailure;
  }
  const bool overwrite = encoders::ReadEncoderSettings(settings).overwrite;
  auto* created = new (std::nothrow) WavEncoder(*format, overwrite);
  if (created == nullptr) {
    return kFailure;
  }
  lastFormat_ = *format;
  *encoder = created;
  return 0;
}

std::int32_t WavProvider::DestroyEncoder(Encoder* encoder) {
  if (encoder == nullptr) {
    return kFailure;
  }
  // Every encoder handed out is a WavEncoder; its destructor closes the file.
  delete static_cast<WavEncoder*>(encoder);
  return 0;
}

}  // namespace zel5::wav
