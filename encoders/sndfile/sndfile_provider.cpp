#include "sndfile_provider.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "encoder_settings_fields.h"
#include "provider_answers.h"
#include "sndfile_encoder.h"
#include "zel5/encoders/queued_encoder.h"

namespace zel5::sndfile {
namespace {

constexpr std::int32_t kFailure = -1;

}  // namespace

std::int32_t SndfileProvider::Describe(const std::uint8_t* settings, char* name,
                                       std::uint32_t nameSize, std::int32_t* value0,
                                       std::int32_t* value1, std::int32_t* value2) {
  try {
    const encoders::EncoderSettingsFields fields = encoders::ReadEncoderSettings(settings);
    const std::int32_t setting = fields.value.value_or(format_.description.settingDefault);
    if (name != nullptr && nameSize != 0) {
      const std::string text = DescribeSetting(format_, setting);
      const std::size_t length = std::min<std::size_t>(text.size(), nameSize - 1);
      std::memcpy(name, text.data(), length);
      name[length] = '\0';
    }
    encoders::StoreIfPlace(value0, static_cast<std::int32_t>(lastFormat_.nSamplesPerSec));
    encoders::StoreIfPlace(value1, lastFormat_.nChannels);
    encoders::StoreIfPlace(value2,
                           format_.codec == Codec::kWav ? 16 : EffectiveSetting(format_, setting));
    return SettingInRange(format_, setting) ? 0 : kFailure;
  } catch (...) {
    return kFailure;
  }
}

SndfileEncoder* SndfileProvider::Create(const WAVEFORMATEX& format, const std::uint8_t* settings) {
  const encoders::EncoderSettingsFields fields = encoders::ReadEncoderSettings(settings);
  const std::int32_t setting = fields.value.value_or(format_.description.settingDefault);
  if (!encoders::IsMixFormat(format) ||
      !AcceptsRate(format_, format.nSamplesPerSec, format.nChannels) ||
      !SettingInRange(format_, setting)) {
    return nullptr;
  }
  auto* created = new (std::nothrow) SndfileEncoder(format, format_, setting, fields.overwrite);
  if (created != nullptr) {
    lastFormat_ = format;
  }
  return created;
}

std::int32_t SndfileProvider::CreateEncoder(const WAVEFORMATEX* format,
                                            const std::uint8_t* settings, Encoder** encoder) {
  try {
    if (format == nullptr || encoder == nullptr) {
      return kFailure;
    }
    std::unique_ptr<SndfileEncoder> created(Create(*format, settings));
    if (created == nullptr) {
      return kFailure;
    }
    // Encoding and writing run on the queued encoder's thread, never the
    // host's.
    *encoder = new encoders::QueuedEncoder(std::move(created), *format);
    return 0;
  } catch (...) {
    return kFailure;
  }
}

std::int32_t SndfileProvider::DestroyEncoder(Encoder* encoder) {
  if (encoder == nullptr) {
    return kFailure;
  }
  // Every encoder handed out is a QueuedEncoder; its destructor writes what
  // is queued, joins its thread and closes the file.
  delete static_cast<encoders::QueuedEncoder*>(encoder);
  return 0;
}

}  // namespace zel5::sndfile
