// The libsndfile encoder library as a host sees it: loaded by path, every
// call through the raw tables. The recordings are decoded with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "encoder_settings_fields.h"
#include "encoders/frames_written.h"
#include "encoders/host_calls.h"
#include "encoders/scratch_folder.h"
#include "platform/dynamic_library.h"
#include "sndfile_encoder/decoded_file.h"
#include "support/pcm_format.h"
#include "zel5/encoder_api.h"
#include "zel5/encoder_settings.h"

namespace zel5::test {
namespace {

constexpr std::uint32_t kWav = 10;
constexpr std::uint32_t kFlac = 11;
constexpr std::uint32_t kVorbis = 12;
constexpr std::uint32_t kOpus = 13;
constexpr std::uint32_t kMp3 = 14;

bool Mp3Writable() {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  return sf_format_check(&info) != 0;
}

std::vector<std::uint8_t> Settings(std::uint32_t id, bool overwrite = false,
                                   std::optional<std::int32_t> value = std::nullopt) {
  std::vector<std::uint8_t> settings(ZEL5_ENCODER_SETTINGS_SIZE, 0);
  encoders::WriteEncoderSettings({id, overwrite, value}, settings.data());
  return settings;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class SndfileEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = platform::DynamicLibrary::Load(ZEL5ENC_SNDFILE_LIBRARY);
    ASSERT_NE(library_, nullptr);
    getProviderCount_ =
        reinterpret_cast<GetProviderCountFunction>(library_->Find("GetProviderCount"));
    getProvider_ = reinterpret_cast<GetProviderFunction>(library_->Find("GetProvider"));
    describeProvider_ =
        reinterpret_cast<DescribeProviderFunction>(library_->Find("DescribeProvider"));
    ASSERT_NE(getProviderCount_, nullptr);
    ASSERT_NE(getProvider_, nullptr);
    ASSERT_NE(describeProvider_, nullptr);
  }

  void TearDown() override {
    for (auto [provider, encoder] : encoders_) {
      Close(encoder);
      DestroyEncoder(provider, encoder);
    }
  }

  // The provider with id, found as the plug-in finds it; null when absent.
  void* Provider(std::uint32_t id) {
    for (std::uint32_t i = 0; i < getProviderCount_(); ++i) {
      void* provider = getProvider_(i);
      if (provider != nullptr && GetId(provider) == id) {
        return provider;
      }
    }
    return nullptr;
  }

  // An encoder, destroyed after the test; null when the provider refuses.
  void* Create(std::uint32_t id, const WAVEFORMATEX& format,
               const std::vector<std::uint8_t>& settings) {
    void* provider = Provider(id);
    if (provider == nullptr) {
      ADD_FAILURE() << "no provider " << id;
      return nullptr;
    }
    void* encoder = nullptr;
    if (CreateEncoder(provider, &format, settings.data(), &encoder) != 0) {
      return nullptr;
    }
    encoders_.emplace_back(provider, encoder);
    return encoder;
  }

  void* Create(std::uint32_t id, const WAVEFORMATEX& format) {
    return Create(id, format, Settings(id));
  }

  std::string Describe(std::uint32_t id, const std::vector<std::uint8_t>& settings,
                       std::int32_t values[3], std::int32_t* result = nullptr) {
    char name[ZEL5_ENCODER_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    const std::int32_t answer = test::Describe(Provider(id), settings.data(), name, sizeof name,
                                               &values[0], &values[1], &values[2]);
    if (result != nullptr) {
      *result = answer;
    }
    return name;
  }

  // Records samples in blocks of blockFrames through a new encoder; the
  // file's path, or empty on failure.
  std::string Record(std::uint32_t id, const WAVEFORMATEX& format,
                     const std::vector<std::uint8_t>& settings,
                     const std::vector<std::int16_t>& samples, std::size_t blockFrames,
                     const std::string& name) {
    void* encoder = Create(id, format, settings);
    if (encoder == nullptr) {
      ADD_FAILURE() << "provider " << id << " refused";
      return {};
    }
    EncoderInfo info{};
    info.size = sizeof info;
    EXPECT_EQ(GetInfo(encoder, &info), 0);
    const std::string path = scratch_.Path(name + "." + info.extension);
    if (Open(encoder, path.c_str()) != 0) {
      ADD_FAILURE() << "Open " << path;
      return {};
    }
    const std::size_t step = blockFrames * format.nChannels;
    for (std::size_t at = 0; at < samples.size(); at += step) {
      const std::size_t count = std::min(step, samples.size() - at);
      EXPECT_EQ(WriteBlock(encoder, samples.data() + at, static_cast<std::uint32_t>(count * 2)), 0);
    }
    EXPECT_TRUE(WaitForFramesWritten(
        encoder, static_cast<std::uint32_t>(samples.size() / format.nChannels)));
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    EXPECT_EQ(QueryCounterA(encoder, &frames), 0);
    EXPECT_EQ(QueryCounterB(encoder, &bytes), 0);
    EXPECT_EQ(frames, samples.size() / format.nChannels);
    EXPECT_EQ(bytes, ReadBytes(path).size());
    EXPECT_EQ(Close(encoder), 0);
    return path;
  }

  ScratchFolder scratch_;
  std::unique_ptr<platform::DynamicLibrary> library_;
  GetProviderCountFunction getProviderCount_ = nullptr;
  GetProviderFunction getProvider_ = nullptr;
  DescribeProviderFunction describeProvider_ = nullptr;
  std::vector<std::pair<void*, void*>> encoders_;
};

struct EntryCase {
  std::uint32_t id;
  const char* name;
  const char* extension;
  const char* settingName;
  const char* settingUnit;
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t fallback;
};

const EntryCase kEntries[] = {
    {kWav, "WAV PCM 16-bit (RF64 past 4 GiB)", "wav", "", "", 0, 0, 0},
    {kFlac, "FLAC", "flac", "level", "", 0, 8, 5},
    {kVorbis, "Ogg Vorbis", "ogg", "quality", "", 0, 10, 4},
    {kOpus, "Opus", "opus", "bitrate", "kbit/s", 6, 256, 96},
    {kMp3, "MP3", "mp3", "bitrate", "kbit/s", 32, 320, 192},
};

TEST_F(SndfileEncoderTest, ProvidersAreTheFormatsLibsndfileCanWrite) {
  const std::uint32_t expected = Mp3Writable() ? 5u : 4u;
  ASSERT_EQ(getProviderCount_(), expected);
  for (std::uint32_t i = 0; i < expected; ++i) {
    const EntryCase& c = kEntries[i];
    ASSERT_NE(getProvider_(i), nullptr);
    EXPECT_EQ(GetId(getProvider_(i)), c.id);
    EncoderProviderEntry entry{};
    entry.size = sizeof entry;
    ASSERT_EQ(describeProvider_(i, &entry), 0);
    EXPECT_EQ(entry.size, sizeof entry);
    EXPECT_EQ(entry.providerId, c.id);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_STREQ(entry.extension, c.extension);
    EXPECT_STREQ(entry.settingName, c.settingName);
    EXPECT_STREQ(entry.settingUnit, c.settingUnit);
    EXPECT_EQ(entry.settingMinimum, c.minimum);
    EXPECT_EQ(entry.settingMaximum, c.maximum);
    EXPECT_EQ(entry.settingDefault, c.fallback);
  }
  EXPECT_EQ(getProvider_(expected), nullptr);
  EncoderProviderEntry entry{};
  entry.size = sizeof entry;
  EXPECT_NE(describeProvider_(expected, &entry), 0);
  entry.size = sizeof entry - 1;
  EXPECT_NE(describeProvider_(0, &entry), 0);
  EXPECT_NE(describeProvider_(0, nullptr), 0);
  if (!Mp3Writable()) {
    EXPECT_EQ(Provider(kMp3), nullptr) << "MP3 offered though libsndfile cannot write it";
  }
}

struct DescribeCase {
  std::uint32_t id;
  std::optional<std::int32_t> value;
  const char* name;
  std::int32_t third;
};

TEST_F(SndfileEncoderTest, DescribeNamesTheFormatAndItsSetting) {
  std::vector<DescribeCase> cases = {
      {kWav, std::nullopt, "WAV PCM 16-bit (RF64 past 4 GiB)", 16},
      {kFlac, std::nullopt, "FLAC, level 5", 5},
      {kFlac, 0, "FLAC, level 0", 0},
      {kFlac, 8, "FLAC, level 8", 8},
      {kVorbis, std::nullopt, "Ogg Vorbis, quality 4", 4},
      {kVorbis, 10, "Ogg Vorbis, quality 10", 10},
      {kOpus, std::nullopt, "Opus, 96 kbit/s", 96},
      {kOpus, 6, "Opus, 6 kbit/s", 6},
  };
  if (Mp3Writable()) {
    cases.push_back({kMp3, std::nullopt, "MP3, 192 kbit/s", 192});
    // The nearest bitrate that MPEG-1 Layer III has.
    cases.push_back({kMp3, 100, "MP3, 96 kbit/s", 96});
    cases.push_back({kMp3, 320, "MP3, 320 kbit/s", 320});
  }
  for (const DescribeCase& c : cases) {
    std::int32_t values[3] = {7, 7, 7};
    std::int32_t result = 1;
    EXPECT_EQ(Describe(c.id, Settings(c.id, false, c.value), values, &result), c.name);
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(values[2], c.third) << c.name;
  }
}

TEST_F(SndfileEncoderTest, DescribeReportsTheLastCreatedFormat) {
  std::int32_t values[3] = {7, 7, 7};
  Describe(kFlac, Settings(kFlac), values);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 0);
  ASSERT_NE(Create(kFlac, Pcm(48000, 1)), nullptr);
  ASSERT_NE(Create(kFlac, Pcm(22050, 2)), nullptr);
  Describe(kFlac, Settings(kFlac, false, 7), values);
  EXPECT_EQ(values[0], 22050);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 7);
}

TEST_F(SndfileEncoderTest, DescribeStaysWithinItsBuffer) {
  char name[16];
  std::memset(name, 'x', sizeof name);
  std::int32_t values[3];
  const auto settings = Settings(kOpus);
  test::Describe(Provider(kOpus), settings.data(), name, 5, &values[0], &values[1], &values[2]);
  EXPECT_STREQ(name, "Opus");
  EXPECT_EQ(name[5], 'x');
  char nothing = 'x';
  test::Describe(Provider(kOpus), settings.data(), &nothing, 0, &values[0], &values[1], &values[2]);
  EXPECT_EQ(nothing, 'x');
}

TEST_F(SndfileEncoderTest, ASettingOutOfRangeFailsCreateEncoder) {
  for (const EntryCase& c : kEntries) {
    if (c.id == kMp3 && !Mp3Writable()) {
      continue;
    }
    const WAVEFORMATEX format = Pcm(48000, 2);
    EXPECT_EQ(Create(c.id, format, Settings(c.id, false, c.minimum - 1)), nullptr) << c.name;
    EXPECT_EQ(Create(c.id, format, Settings(c.id, false, c.maximum + 1)), nullptr) << c.name;
    EXPECT_EQ(Create(c.id, format, Settings(c.id, false, INT32_MIN)), nullptr) << c.name;
    EXPECT_NE(Create(c.id, format, Settings(c.id, false, c.minimum)), nullptr) << c.name;
    EXPECT_NE(Create(c.id, format, Settings(c.id, false, c.maximum)), nullptr) << c.name;
    // Without the VALUE flag the value field is not read.
    auto unflagged = Settings(c.id);
    unflagged[ZEL5_SETTINGS_VALUE_OFFSET] = 0xff;
    unflagged[ZEL5_SETTINGS_VALUE_OFFSET + 3] = 0x7f;
    EXPECT_NE(Create(c.id, format, unflagged), nullptr) << c.name;
    // Describe tells of the bad value too.
    std::int32_t values[3];
    std::int32_t result = 0;
    Describe(c.id, Settings(c.id, false, c.maximum + 1), values, &result);
    EXPECT_NE(result, 0) << c.name;
  }
}

TEST_F(SndfileEncoderTest, CreateEncoderRefusesFormatsItCannotWrite) {
  auto withTag = Pcm(44100, 2);
  withTag.wFormatTag = 3;
  auto badAlign = Pcm(44100, 2);
  badAlign.nBlockAlign = 2;
  const WAVEFORMATEX bad[] = {withTag,       badAlign,      Pcm(44100, 2, 8), Pcm(44100, 2, 24),
                              Pcm(44100, 0), Pcm(44100, 3), Pcm(0, 2)};
  for (const EntryCase& c : kEntries) {
    if (c.id == kMp3 && !Mp3Writable()) {
      continue;
    }
    for (const WAVEFORMATEX& format : bad) {
      EXPECT_EQ(Create(c.id, format), nullptr) << c.name;
    }
    void* encoder = nullptr;
    EXPECT_NE(CreateEncoder(Provider(c.id), nullptr, Settings(c.id).data(), &encoder), 0);
    const WAVEFORMATEX good = Pcm(48000, 2);
    EXPECT_NE(CreateEncoder(Provider(c.id), &good, Settings(c.id).data(), nullptr), 0);
    EXPECT_EQ(encoder, nullptr);
  }
  // Opus takes 8, 12, 16, 24 and 48 kHz; MP3 the MPEG-1 rates.
  EXPECT_EQ(Create(kOpus, Pcm(44100, 2)), nullptr);
  EXPECT_NE(Create(kOpus, Pcm(16000, 1)), nullptr);
  if (Mp3Writable()) {
    EXPECT_EQ(Create(kMp3, Pcm(22050, 2)), nullptr);
    EXPECT_NE(Create(kMp3, Pcm(32000, 1)), nullptr);
  }
}

struct RatesCase {
  std::uint32_t id;
  std::uint32_t lowest;
  std::uint32_t highest;
  std::vector<std::uint32_t> listed;
};

TEST_F(SndfileEncoderTest, DescribeProviderRatesTellsTheRatesCreateEncoderTakes) {
  const auto describeRates =
      reinterpret_cast<DescribeProviderRatesFunction>(library_->Find("DescribeProviderRates"));
  ASSERT_NE(describeRates, nullptr);
  const RatesCase cases[] = {
      {kWav, 1, 768000, {}},
      {kFlac, 1, 655350, {}},
      {kVorbis, 1, 768000, {}},
      {kOpus, 8000, 48000, {8000, 12000, 16000, 24000, 48000}},
      {kMp3, 32000, 48000, {32000, 44100, 48000}},
  };
  const std::uint32_t probes[] = {1000,  8000,  11025, 12000,  22050,  32000,
                                  44100, 48000, 96000, 655350, 655351, 768000};
  for (std::uint32_t index = 0; index < getProviderCount_(); ++index) {
    const RatesCase& c = cases[index];
    EncoderProviderRates rates;
    std::memset(&rates, 0x55, sizeof rates);
    rates.size = sizeof rates;
    ASSERT_EQ(describeRates(index, &rates), 0);
    EXPECT_EQ(rates.size, sizeof rates);
    EXPECT_EQ(rates.lowest, c.lowest) << c.id;
    EXPECT_EQ(rates.highest, c.highest) << c.id;
    EXPECT_EQ(std::vector<std::uint32_t>(rates.rates, rates.rates + rates.count), c.listed) << c.id;
    EXPECT_EQ(rates.rates[rates.count], 0u) << "the rest is cleared";
    for (const std::uint32_t rate : probes) {
      const bool listed = c.listed.empty() || std::ranges::count(c.listed, rate) == 1;
      const bool told = rate >= c.lowest && rate <= c.highest && listed;
      EXPECT_EQ(Create(c.id, Pcm(rate, 2)) != nullptr, told) << c.id << " at " << rate << " Hz";
    }
  }
  EncoderProviderRates rates{};
  rates.size = sizeof rates;
  EXPECT_NE(describeRates(getProviderCount_(), &rates), 0) << "past the last provider";
  rates.size = sizeof rates + 4;
  EXPECT_NE(describeRates(0, &rates), 0) << "a record of another size";
  EXPECT_NE(describeRates(0, nullptr), 0);
}

TEST_F(SndfileEncoderTest, GetInfoGivesEachExtension) {
  for (const EntryCase& c : kEntries) {
    if (c.id == kMp3 && !Mp3Writable()) {
      continue;
    }
    void* encoder = Create(c.id, Pcm(48000, 2));
    ASSERT_NE(encoder, nullptr);
    EncoderInfo info{};
    info.size = sizeof info;
    EXPECT_EQ(GetInfo(encoder, &info), 0);
    EXPECT_STREQ(info.extension, c.extension);
    EncoderInfo small{};
    small.size = sizeof small - 1;
    EXPECT_NE(GetInfo(encoder, &small), 0);
  }
}

TEST_F(SndfileEncoderTest, WavAndFlacDecodeToExactlyTheSamplesWritten) {
  struct Case {
    std::uint32_t id;
    std::optional<std::int32_t> value;
    std::uint32_t rate;
    std::uint16_t channels;
    int format;
  };
  const Case cases[] = {
      {kWav, std::nullopt, 44100, 2, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
      {kWav, std::nullopt, 8000, 1, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
      {kFlac, std::nullopt, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {kFlac, 0, 96000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {kFlac, 8, 22050, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A sine with noise on top, so that the codec has something to do.
    std::vector<std::int16_t> samples = Chirps(c.rate * 3 / 2, c.channels, c.rate, 300.0);
    std::uint32_t seed = 12345;
    for (auto& s : samples) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<std::int16_t>(s + static_cast<std::int16_t>((seed >> 16) % 2001) - 1000);
    }
    const std::string path = Record(c.id, Pcm(c.rate, c.channels), Settings(c.id, false, c.value),
                                    samples, c.rate / 2, "exact" + std::to_string(n++));
    const DecodedFile decoded = DecodeFile(path);
    ASSERT_TRUE(decoded.opened) << path;
    // A WAV file under 4 GiB is a RIFF/WAVE file (WAVE_FORMAT_EXTENSIBLE), not
    // RF64.
    EXPECT_EQ(decoded.format, c.format) << path;
    EXPECT_EQ(decoded.rate, static_cast<int>(c.rate));
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_TRUE(decoded.samples == samples) << path;
  }
}

// The bounds of the lossy codecs, on a tone rising from 300 Hz (600 Hz on the
// right) by 300 Hz a second at half of full scale, compared after lining up
// the decoded copy at the delay that fits best. A wrong channel order, a
// lost or repeated block or a stream out of line gives less than 3 dB. What
// the codecs reach here: at their defaults Vorbis (quality 4) 40 dB, Opus
// (96 kbit/s) 28 dB, MP3 (192 kbit/s) 30 dB; at their lowest settings 18 to
// 26 dB. The bounds leave about 8 dB of margin for other builds of the
// codecs: 20 dB at default and highest settings, 10 dB at the lowest.
// libsndfile takes Opus's pre-skip and, from LAME's tag, MP3's encoder delay
// off, so the delay is mostly 0; the search covers a file without that tag
// (MP3 at 32 kbit/s comes back 1105 frames late, with its padding).
struct LossyCase {
  std::uint32_t id;
  std::optional<std::int32_t> value;
  std::uint32_t rate;
  std::uint16_t channels;
  double minimumSnrDb;
};

TEST_F(SndfileEncoderTest, LossyFormatsDecodeCloseToTheSamplesWritten) {
  std::vector<LossyCase> cases = {
      {kVorbis, std::nullopt, 44100, 2, 20.0},
      {kVorbis, 0, 22050, 1, 10.0},
      {kVorbis, 10, 48000, 2, 20.0},
      {kOpus, std::nullopt, 48000, 2, 20.0},
      {kOpus, 6, 16000, 1, 10.0},
      {kOpus, 256, 48000, 1, 20.0},
  };
  if (Mp3Writable()) {
    cases.push_back({kMp3, std::nullopt, 44100, 2, 20.0});
    cases.push_back({kMp3, 32, 32000, 1, 10.0});
    cases.push_back({kMp3, 320, 48000, 2, 20.0});
  }
  int n = 0;
  for (const LossyCase& c : cases) {
    const std::vector<std::int16_t> samples = Chirps(c.rate * 2, c.channels, c.rate, 300.0);
    const std::string path = Record(c.id, Pcm(c.rate, c.channels), Settings(c.id, false, c.value),
                                    samples, c.rate / 2, "lossy" + std::to_string(n++));
    const DecodedFile decoded = DecodeFile(path);
    ASSERT_TRUE(decoded.opened) << path;
    EXPECT_EQ(decoded.rate, static_cast<int>(c.rate)) << path;
    ASSERT_EQ(decoded.channels, c.channels) << path;
    // Every frame comes back, give or take the codec's delay and padding.
    const long frames = static_cast<long>(samples.size() / c.channels);
    EXPECT_NEAR(static_cast<double>(decoded.Frames()), static_cast<double>(frames), 2400.0) << path;
    const Comparison comparison = CompareLossy(samples, decoded.samples, c.channels, 2400);
    EXPECT_GE(comparison.snrDb, c.minimumSnrDb) << path << " delay " << comparison.delay;
    EXPECT_GE(comparison.comparedFrames, static_cast<std::size_t>(frames) * 9 / 10) << path;
  }
}

// The setting reaches the codec: on a tone with noise on top, a higher
// quality or bitrate makes a bigger file and a higher FLAC level a smaller
// one; MP3 at a constant bitrate comes to that bitrate, give or take its
// tag and padding.
TEST_F(SndfileEncoderTest, TheSettingReachesTheCodec) {
  struct Case {
    std::uint32_t id;
    std::uint32_t rate;
    std::int32_t low;
    std::int32_t high;
    bool higherIsBigger;
  };
  std::vector<Case> cases = {
      {kFlac, 44100, 0, 8, false}, {kVorbis, 44100, 0, 10, true}, {kOpus, 48000, 6, 256, true}};
  if (Mp3Writable()) {
    cases.push_back({kMp3, 44100, 32, 320, true});
  }
  for (const Case& c : cases) {
    std::vector<std::int16_t> samples = Chirps(c.rate * 2, 2, c.rate, 300.0);
    std::uint32_t seed = 99;
    for (auto& s : samples) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<std::int16_t>(s + static_cast<std::int16_t>((seed >> 16) % 4001) - 2000);
    }
    std::size_t sizes[2] = {};
    const std::int32_t settings[2] = {c.low, c.high};
    for (int i = 0; i < 2; ++i) {
      const std::string path =
          Record(c.id, Pcm(c.rate, 2), Settings(c.id, false, settings[i]), samples, c.rate / 2,
                 "setting" + std::to_string(c.id) + "_" + std::to_string(settings[i]));
      sizes[i] = ReadBytes(path).size();
      if (c.id == kMp3) {
        const double kbits = sizes[i] * 8.0 / 2.0 / 1000.0;
        // The file also holds LAME's tag frame and the encoder's delay and
        // padding, some 2 % more than the audio's 2 s.
        EXPECT_GE(kbits, settings[i]) << path;
        EXPECT_LE(kbits, settings[i] * 1.05) << path;
      }
    }
    if (c.higherIsBigger) {
      EXPECT_LT(sizes[0], sizes[1]) << c.id;
    } else {
      EXPECT_GT(sizes[0], sizes[1]) << c.id;
    }
  }
}

TEST_F(SndfileEncoderTest, WithoutOverwriteAnExistingFileIsLeftUntouched) {
  for (const EntryCase& c : kEntries) {
    if (c.id == kMp3 && !Mp3Writable()) {
      continue;
    }
    const std::string path = scratch_.Path(std::string("kept.") + c.extension);
    WriteFile(path, "an earlier recording");
    void* encoder = Create(c.id, Pcm(48000, 2));
    ASSERT_NE(encoder, nullptr);
    EXPECT_NE(Open(encoder, path.c_str()), 0) << c.name;
    EXPECT_EQ(ReadBytes(path), "an earlier recording") << c.name;
    const std::int16_t frame[2] = {1, 2};
    EXPECT_NE(WriteBlock(encoder, frame, sizeof frame), 0);
    EXPECT_EQ(Close(encoder), 0);
    EXPECT_EQ(ReadBytes(path), "an earlier recording") << c.name;
  }
}

TEST_F(SndfileEncoderTest, OverwriteReplacesAnExistingFile) {
  for (const EntryCase& c : kEntries) {
    if (c.id == kMp3 && !Mp3Writable()) {
      continue;
    }
    const std::string name = std::string("replaced") + std::to_string(c.id);
    const std::string path = scratch_.Path(name + "." + c.extension);
    WriteFile(path, std::string(1 << 20, 'z'));
    const auto samples = Chirps(48000, 2, 48000, 300.0);
    ASSERT_EQ(Record(c.id, Pcm(48000, 2), Settings(c.id, true), samples, 24000, name), path);
    const DecodedFile decoded = DecodeFile(path);
    ASSERT_TRUE(decoded.opened) << c.name;
    EXPECT_GT(decoded.Frames(), 40000u) << c.name;
    EXPECT_EQ(ReadBytes(path).find(std::string(64, 'z')), std::string::npos) << c.name;
  }
}

TEST_F(SndfileEncoderTest, OpenFailsInAMissingFolder) {
  void* encoder = Create(kFlac, Pcm(44100, 2));
  ASSERT_NE(encoder, nullptr);
  EXPECT_NE(Open(encoder, scratch_.Path("missing/take.flac").c_str()), 0);
  EXPECT_NE(Open(encoder, nullptr), 0);
  const std::int16_t frame[2] = {1, 2};
  EXPECT_NE(WriteBlock(encoder, frame, sizeof frame), 0);
  std::uint32_t a = 9;
  std::uint32_t b = 9;
  QueryCounterA(encoder, &a);
  QueryCounterB(encoder, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(Close(encoder), 0);
  EXPECT_NE(QueryCounterA(encoder, nullptr), 0);
  EXPECT_NE(QueryCounterB(encoder, nullptr), 0);
}

TEST_F(SndfileEncoderTest, OnlyWholeFramesAreWrittenAndCountersFollowTheFile) {
  void* encoder = Create(kWav, Pcm(44100, 2));
  ASSERT_NE(encoder, nullptr);
  const std::string path = scratch_.Path("partial.wav");
  const std::int16_t frame[2] = {1, 2};
  EXPECT_NE(WriteBlock(encoder, frame, sizeof frame), 0);  // not open
  ASSERT_EQ(Open(encoder, path.c_str()), 0);
  const std::int16_t samples[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(WriteBlock(encoder, samples, 3), 0);
  EXPECT_EQ(WriteBlock(encoder, samples, 11), 0);
  EXPECT_NE(WriteBlock(encoder, nullptr, 4), 0);
  ASSERT_TRUE(WaitForFramesWritten(encoder, 2));
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  QueryCounterA(encoder, &a);
  QueryCounterB(encoder, &b);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, ReadBytes(path).size());
  EXPECT_EQ(Close(encoder), 0);
  EXPECT_EQ(Close(encoder), 0);
  const DecodedFile decoded = DecodeFile(path);
  EXPECT_EQ(decoded.samples, std::vector<std::int16_t>({1, 2, 3, 4}));
}

// What a host that dies leaves: the file read while the encoder still has it
// open, after each block. Everything libsndfile has handed to the file is
// there already (the end-to-end tests kill a real host). WAV holds every
// frame written; the compressed formats all but what their encoder still
// holds: for FLAC the frame being filled (4096 frames at level 5), for Opus
// the page being filled (100 ms) and the codec's look-ahead.
TEST_F(SndfileEncoderTest, AFileReadMidRecordingDecodesUpToTheLastBlock) {
  struct Case {
    std::uint32_t id;
    std::uint32_t rate;
    long lostAtMost;  // frames
  };
  const Case cases[] = {{kWav, 44100, 0}, {kFlac, 44100, 4096}, {kOpus, 48000, 48000 / 5}};
  for (const Case& c : cases) {
    void* encoder = Create(c.id, Pcm(c.rate, 2));
    ASSERT_NE(encoder, nullptr);
    EncoderInfo info{};
    info.size = sizeof info;
    GetInfo(encoder, &info);
    const std::string path = scratch_.Path(std::string("live.") + info.extension);
    ASSERT_EQ(Open(encoder, path.c_str()), 0);
    std::vector<std::int16_t> written;
    for (int block = 0; block < 4; ++block) {
      const auto samples = Chirps(c.rate / 2, 2, c.rate, 300.0, written.size() / 2);
      ASSERT_EQ(WriteBlock(encoder, samples.data(), static_cast<std::uint32_t>(samples.size() * 2)),
                0);
      written.insert(written.end(), samples.begin(), samples.end());
      ASSERT_TRUE(WaitForFramesWritten(encoder, static_cast<std::uint32_t>(written.size() / 2)));
      const DecodedFile decoded = DecodeFile(path);
      ASSERT_TRUE(decoded.opened) << path << " block " << block;
      const long frames = static_cast<long>(written.size() / 2);
      EXPECT_GE(static_cast<long>(decoded.Frames()), frames - c.lostAtMost)
          << path << " block " << block;
      EXPECT_LE(static_cast<long>(decoded.Frames()), frames) << path << " block " << block;
      if (c.id != kOpus) {
        EXPECT_TRUE(std::equal(decoded.samples.begin(), decoded.samples.end(), written.begin()))
            << path << " block " << block;
      }
    }
    EXPECT_EQ(Close(encoder), 0);
  }
}

}  // namespace
}  // namespace zel5::test
