// The texts zel5-ctl shows, on fixed blocks.
#include "ctl/status_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "ctl/system_time_span.h"

namespace zel5::ctl {
namespace {

ControlBlock Recorded() {
  ControlBlock block{};
  block.state = ZEL5_STATE_STOPPED;
  std::strcpy(block.outputFile, "out/take.wav");
  std::strcpy(block.encoderName, "WAV PCM 16-bit");
  block.encoderValues[0] = 44100;
  block.encoderValues[1] = 2;
  block.encoderValues[2] = 16;
  block.counterA = 529200;
  block.counterB = 2116800;
  block.startTime = {2026, 12, 5, 11, 23, 59, 58, 900};
  block.stopTime = {2026, 12, 6, 12, 0, 0, 11, 245};
  // zel5-ctl's requests, granted by a plug-in that speaks the extension.
  block.extension.magic = ZEL5_EXTENSION_MAGIC;
  block.extension.version = 1;
  block.extension.requests = ZEL5_REQUEST_HIGH_QUALITY | ZEL5_REQUEST_MIX_FORMAT;
  block.extension.mixRate = 44100;
  block.extension.mixChannels = 2;
  block.extension.pluginVersion = 1;
  block.extension.granted = block.extension.requests;
  block.extension.mixFormat = {ZEL5_WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  return block;
}

struct Answer {
  const char* name;
  std::uint32_t magic;
  std::uint32_t requests;
  std::uint32_t pluginVersion;
  std::uint32_t granted;
  std::uint32_t refused;
  std::uint16_t mixChannels;  // of the link's mix format
  std::uint32_t mixRate;
  const char* quality;
  const char* mix;
};

void PrintTo(const Answer& answer, std::ostream* out) {
  *out << answer.name;
}

class WhatRecordsTheTake : public ::testing::TestWithParam<Answer> {};

// zel5-ctl asked for 48000 Hz stereo, and high quality where the requests
// say so.
TEST_P(WhatRecordsTheTake, IsTheGrantedOrTheReasonWhyNot) {
  const Answer& answer = GetParam();
  ControlBlock block{};
  block.extension.magic = answer.magic;
  block.extension.version = 1;
  block.extension.requests = answer.requests;
  block.extension.mixRate = 48000;
  block.extension.mixChannels = 2;
  block.extension.pluginVersion = answer.pluginVersion;
  block.extension.granted = answer.granted;
  block.extension.refused = answer.refused;
  block.extension.mixFormat.nChannels = answer.mixChannels;
  block.extension.mixFormat.nSamplesPerSec = answer.mixRate;
  EXPECT_EQ(QualityText(block), answer.quality);
  EXPECT_EQ(MixText(block), answer.mix);
}

constexpr std::uint32_t kMagic = ZEL5_EXTENSION_MAGIC;
constexpr std::uint32_t kHigh = ZEL5_REQUEST_HIGH_QUALITY;
constexpr std::uint32_t kMix = ZEL5_REQUEST_MIX_FORMAT;

INSTANTIATE_TEST_SUITE_P(
    Answers, WhatRecordsTheTake,
    ::testing::Values(
        Answer{"BothGranted", kMagic, kHigh | kMix, 1, kHigh | kMix, 0, 2, 48000, "high",
               "48000 Hz stereo"},
        Answer{"ClassicAskedFor", kMagic, kMix, 1, kMix, 0, 2, 48000, "classic", "48000 Hz stereo"},
        Answer{"PluginWithoutTheExtension", kMagic, kHigh | kMix, 0, 0, 0, 0, 0,
               "classic: high not granted, plug-in without the extension",
               "as the first stream: 48000 Hz stereo not granted, plug-in without the extension"},
        Answer{"ClassicFromAPluginWithoutTheExtension", kMagic, kMix, 0, 0, 0, 0, 0, "classic",
               "as the first stream: 48000 Hz stereo not granted, plug-in without the extension"},
        Answer{"MixFormatRefused", kMagic, kHigh | kMix, 1, kHigh, kMix, 1, 22050, "high",
               "22050 Hz mono: 48000 Hz stereo refused by the plug-in"},
        Answer{"HighRefused", kMagic, kHigh | kMix, 1, kMix, kHigh, 2, 48000,
               "classic: high refused by the plug-in", "48000 Hz stereo"},
        Answer{"NeitherGrantedNorRefused", kMagic, kHigh | kMix, 1, 0, 0, 2, 44100,
               "classic: high not granted", "44100 Hz stereo: 48000 Hz stereo not granted"},
        Answer{"NoMarkerAsksNothing", 0, kHigh | kMix, 1, 0, 0, 2, 44100, "classic",
               "44100 Hz stereo"},
        Answer{"AGrantFromAPluginWithoutTheExtensionIsNotBelieved", kMagic, kHigh | kMix, 0,
               kHigh | kMix, 0, 2, 48000,
               "classic: high not granted, plug-in without the extension",
               "as the first stream: 48000 Hz stereo not granted, plug-in without the extension"},
        Answer{"AMixOfMoreChannels", kMagic, 0, 1, 0, 0, 6, 48000, "classic",
               "48000 Hz 6 channels"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemTimeSpan, CountsAcrossDaysMonthsYearsAndLeapDays) {
  struct Span {
    Zel5SystemTime from;
    Zel5SystemTime to;
    std::int64_t milliseconds;
  };
  const Span spans[] = {
      {{2026, 12, 5, 11, 23, 59, 58, 900}, {2026, 12, 6, 12, 0, 0, 11, 245}, 12345},
      {{2026, 12, 4, 31, 23, 59, 59, 999}, {2027, 1, 5, 1, 0, 0, 0, 0}, 1},
      {{2024, 2, 3, 28, 12, 0, 0, 0}, {2024, 3, 5, 1, 12, 0, 0, 0}, 2 * 86400000LL},
      {{2100, 2, 0, 28, 0, 0, 0, 0}, {2100, 3, 1, 1, 0, 0, 0, 0}, 86400000LL},
      {{2000, 2, 2, 28, 0, 0, 0, 0}, {2000, 3, 3, 1, 0, 0, 0, 0}, 2 * 86400000LL},
      {{2026, 1, 4, 1, 0, 0, 1, 0}, {2026, 1, 4, 1, 0, 0, 0, 500}, -500},
  };
  for (const Span& span : spans) {
    EXPECT_EQ(MillisecondsBetween(span.from, span.to), span.milliseconds)
        << span.from.wYear << "-" << span.from.wMonth << "-" << span.from.wDay;
  }
}

TEST(StatusText, StateLines) {
  ControlBlock block = Recorded();
  block.state = ZEL5_STATE_RECORDING;
  EXPECT_EQ(StateLine(block, true),
            "zel5-ctl: Recording out/take.wav (WAV PCM 16-bit: 44100, 2, 16), quality high, mix "
            "44100 Hz stereo");
  EXPECT_EQ(StateLine(block, false), "zel5-ctl: Recording");
  block.state = ZEL5_STATE_PAUSED;
  EXPECT_EQ(StateLine(block, false), "zel5-ctl: Paused");
  block.state = 9;
  EXPECT_EQ(StateLine(block, false), "zel5-ctl: state 9");
}

TEST(StatusText, ATextWithoutItsNulStopsAtItsField) {
  ControlBlock block{};
  std::memset(block.outputFile, 'x', sizeof block.outputFile);
  block.encoderName[0] = 'n';
  EXPECT_EQ(FieldText(block.outputFile), std::string(ZEL5_TEXT_FIELD, 'x'));
  EXPECT_EQ(FieldText(block.encoderName), "n");
}

TEST(StatusText, LiveStatusShowsTimeRecordedAndTheFilesSize) {
  ControlBlock block = Recorded();
  block.state = ZEL5_STATE_RECORDING;
  EXPECT_EQ(LiveStatus(block, 3725999, 2116880),
            "Recording  1:02:05  2.0 MiB  A 529200  B 2116800  out/take.wav  quality high  mix "
            "44100 Hz stereo");
  EXPECT_EQ(LiveStatus(block, -5, std::nullopt),
            "Recording  0:00:00  A 529200  B 2116800  out/take.wav  quality high  mix 44100 Hz "
            "stereo")
      << "never negative; no size while the file cannot be read";
}

TEST(StatusText, SizesForPeople) {
  const std::pair<std::uint64_t, const char*> cases[] = {{0, "0 B"},
                                                         {1023, "1023 B"},
                                                         {1024, "1.0 KiB"},
                                                         {1075, "1.0 KiB"},
                                                         {1997, "2.0 KiB"},
                                                         {1048575, "1024.0 KiB"},
                                                         {1048576, "1.0 MiB"},
                                                         {4831838208, "4.5 GiB"},
                                                         {std::uint64_t{5} << 40, "5.0 TiB"},
                                                         {std::uint64_t{3} << 52, "12288.0 TiB"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(SizeText(bytes), text) << bytes;
  }
}

TEST(StatusText, Summary) {
  EXPECT_EQ(Summary(Recorded(), 2116880),
            "State:     Stopped\n"
            "File:      out/take.wav\n"
            "Duration:  12.345 s\n"
            "Size:      2116880 bytes (2.0 MiB)\n"
            "Encoder:   WAV PCM 16-bit: 44100, 2, 16\n"
            "Quality:   high\n"
            "Mix:       44100 Hz stereo\n"
            "Counter A: 529200\n"
            "Counter B: 2116800\n");
  ControlBlock lost = Recorded();
  lost.state = ZEL5_STATE_PAUSED;
  const std::string text = Summary(lost, std::nullopt);
  EXPECT_NE(text.find("Duration:  not stopped\n"), std::string::npos);
  EXPECT_EQ(text.find("Size:"), std::string::npos) << "no file to measure";
}

TEST(StatusText, SecondsWithMilliseconds) {
  EXPECT_EQ(SecondsText(0), "0.000");
  EXPECT_EQ(SecondsText(12345), "12.345");
  EXPECT_EQ(SecondsText(7), "0.007");
  EXPECT_EQ(SecondsText(-1500), "-1.500");
}

}  // namespace
}  // namespace zel5::ctl
