#include "wav_provider.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "encoder_settings_fields.h"
#include "provider_answers.h"
#include "wav_encoder.h"
#include "zel5/encoders/queued_encoder.h"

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
  try {
    if (format == nullptr || encoder == nullptr || !encoders::IsMixFormat(*format)) {
      return kFailure;
    }
    const bool overwrite = encoders::ReadEncoderSettings(settings).overwrite;
    // The file is written on the queued encoder's thread, never the host's.
    *encoder =
        new encoders::QueuedEncoder(std::make_unique<WavEncoder>(*format, overwrite), *format);
    lastFormat_ = *format;
    return 0;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t WavProvider::DestroyEncoder(Encoder* encoder) {
  if (encoder == nullptr) {
    return kFailure;
  }
  // Every encoder handed out is a QueuedEncoder; its destructor writes what
  // is queued, joins its thread and closes the file.
  delete static_cast<encoders::QueuedEncoder*>(encoder);
  return 0;
}

}  // namespace zel5::wav
