#include "sndfile_formats.h"

#include <sndfile.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "zel5/control_protocol.h"

namespace zel5::sndfile {
namespace {

// The provider ids: 10 and up, clear of zel5enc-wav's 1.
constexpr std::array<SndfileFormat, 5> kFormats = {{
    {Codec::kWav,
     SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
     {10, "WAV PCM 16-bit (RF64 past 4 GiB)", "wav", "", "", 0, 0, 0}},
    {Codec::kFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {11, "FLAC", "flac", "level", "", 0, 8, 5}},
    {Codec::kVorbis,
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     {12, "Ogg Vorbis", "ogg", "quality", "", 0, 10, 4}},
    {Codec::kOpus,
     SF_FORMAT_OGG | SF_FORMAT_OPUS,
     {13, "Opus", "opus", "bitrate", "kbit/s", 6, 256, 96}},
    {Codec::kMp3,
     SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
     {14, "MP3", "mp3", "bitrate", "kbit/s", 32, 320, 192}},
}};

// The rates an Opus encoder takes; libsndfile does not resample.
constexpr std::array<std::uint32_t, 5> kOpusRates = {8000, 12000, 16000, 24000, 48000};
// MPEG-1 Layer III, whose bitrates the setting names.
constexpr std::array<std::uint32_t, 3> kMp3Rates = {32000, 44100, 48000};
// FLAC's streaminfo holds rates to 655350 Hz.
constexpr std::uint32_t kFlacHighestRate = 655350;

// The bitrates of MPEG-1 Layer III, kbit/s.
constexpr std::array<std::int32_t, 14> kMp3Bitrates = {32,  40,  48,  56,  64,  80,  96,
                                                       112, 128, 160, 192, 224, 256, 320};

std::vector<SndfileFormat> FindAvailable() {
  std::vector<SndfileFormat> available;
  for (const SndfileFormat& format : kFormats) {
    if (Writable(format)) {
      available.push_back(format);
    }
  }
  return available;
}

}  // namespace

std::span<const SndfileFormat> KnownFormats() {
  return kFormats;
}

std::span<const SndfileFormat> AvailableFormats() {
  // Asked once, on first use: libsndfile's abilities do not change while
  // the library is loaded.
  static const std::vector<SndfileFormat> available = FindAvailable();
  return available;
}

bool Writable(const SndfileFormat& format) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = format.sfFormat;
  return sf_format_check(&info) != 0;
}

bool SettingInRange(const SndfileFormat& format, std::int32_t value) {
  return value >= format.description.settingMinimum && value <= format.description.settingMaximum;
}

encoders::ProviderRateSet RatesOf(const SndfileFormat& format) {
  switch (format.codec) {
    case Codec::kOpus:
      return {kOpusRates.front(), kOpusRates.back(), kOpusRates};
    case Codec::kMp3:
      return {kMp3Rates.front(), kMp3Rates.back(), kMp3Rates};
    case Codec::kFlac:
      return {1, kFlacHighestRate, {}};
    case Codec::kWav:
    case Codec::kVorbis:
      break;
  }
  return {1, ZEL5_MIX_RATE_HIGHEST, {}};
}

bool AcceptsRate(const SndfileFormat& format, std::uint32_t rate, std::uint16_t channels) {
  if (channels < 1 || channels > 2 || !encoders::HoldsRate(RatesOf(format), rate)) {
    return false;
  }
  if (format.codec != Codec::kWav && format.codec != Codec::kVorbis) {
    return true;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = format.sfFormat;
  return sf_format_check(&info) != 0;
}

std::int32_t EffectiveSetting(const SndfileFormat& format, std::int32_t value) {
  if (format.codec != Codec::kMp3) {
    return value;
  }
  std::int32_t nearest = kMp3Bitrates.front();
  for (std::int32_t bitrate : kMp3Bitrates) {
    // Ties go to the higher bitrate.
    if (std::abs(bitrate - value) <= std::abs(nearest - value)) {
      nearest = bitrate;
    }
  }
  return nearest;
}

std::string DescribeSetting(const SndfileFormat& format, std::int32_t value) {
  const std::string name = format.description.name;
  const std::string number = std::to_string(EffectiveSetting(format, value));
  switch (format.codec) {
    case Codec::kWav:
      return name;
    case Codec::kFlac:
      return name + ", level " + number;
    case Codec::kVorbis:
      return name + ", quality " + number;
    case Codec::kOpus:
    case Codec::kMp3:
      return name + ", " + number + " kbit/s";
  }
  return name;
}

}  // namespace zel5::sndfile
