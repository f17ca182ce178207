// The file formats that zel5enc-sndfile writes through libsndfile, one per
// provider: its id, what a controller shows of it, the libsndfile format
// and the one setting with its range. The ids are fixed for good; a
// controller stores them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "provider_entry.h"
#include "provider_rates.h"
#include "zel5/wave_format.h"

namespace zel5::sndfile {

enum class Codec { kWav, kFlac, kVorbis, kOpus, kMp3 };

struct SndfileFormat {
  Codec codec;
  int sfFormat;  // SF_FORMAT_* container | codec
  encoders::ProviderDescription description;
};

// The formats the installed libsndfile can write, in provider order. MP3 is
// among them only when sf_format_check accepts it.
std::span<const SndfileFormat> AvailableFormats();

// Every format this library knows, MP3 included.
std::span<const SndfileFormat> KnownFormats();

// Whether the installed libsndfile can write the format at all.
bool Writable(const SndfileFormat& format);

// Whether value lies within the format's setting range.
bool SettingInRange(const SndfileFormat& format, std::int32_t value);

// The sample rates the format takes: Opus and MP3 a few, the others a
// range.
encoders::ProviderRateSet RatesOf(const SndfileFormat& format);

// Whether the format can hold audio of this sample rate and channel count.
bool AcceptsRate(const SndfileFormat& format, std::uint32_t rate, std::uint16_t channels);

// The value the encoder really uses for a setting: the MP3 bitrate rounded
// to the nearest one MPEG-1 Layer III defines, the others as they are.
std::int32_t EffectiveSetting(const SndfileFormat& format, std::int32_t value);

// "FLAC, level 5", "Opus, 96 kbit/s": the name and the effective setting.
std::string DescribeSetting(const SndfileFormat& format, std::int32_t value);

}  // namespace zel5::sndfile
