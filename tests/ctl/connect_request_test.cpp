// What zel5-ctl writes into the block's extension before it answers an
// announcement: the quality and the mix format it picks for the stream
// that links, for providers that take any rate, a range or a few rates.
#include "ctl/connect_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace zel5::ctl {
namespace {

// kAny leaves every field at its default and takes any rate; kFlac gives a range with no list of
// rates; every rate of kBelowMixRates lies under the lowest mix rate, which the cases show as
// 1000.
const ProviderRates kAny{};
const ProviderRates kOpus{8000, 48000, {8000, 12000, 16000, 24000, 48000}};
const ProviderRates kMp3{32000, 48000, {32000, 44100, 48000}};
const ProviderRates kFlac{1, 655350, {}};
const ProviderRates kBelowMixRates{1, 500, {500}};

// A 16-bit PCM format whose block align is two bytes per channel.
WAVEFORMATEX Stream(std::uint32_t rate, std::uint16_t channels) {
  const auto align = static_cast<std::uint16_t>(channels * 2);
  return {ZEL5_WAVE_FORMAT_PCM, channels, rate, rate * align, align, 16, 0};
}

struct Choice {
  const char* name;
  std::optional<ProviderRates> rates;  // none: the library tells none
  WAVEFORMATEX stream;
  std::optional<std::uint32_t> rate;      // --rate
  std::optional<std::uint16_t> channels;  // --channels
  std::uint32_t mixRate;
  std::uint32_t mixChannels;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const Choice& choice, std::ostream* out) {
  *out << choice.name;
}

class DefaultFormat : public ::testing::TestWithParam<Choice> {};

TEST_P(DefaultFormat, IsTheNearestRateTheProviderTakesInStereo) {
  const Choice& choice = GetParam();
  RecordOptions options;
  options.rate = choice.rate;
  options.channels = choice.channels;
  // The extension is built from the options, the provider's rates (or none) and the announced
  // stream's format, with no other input.
  const ControlExtension extension = ConnectRequest(options, choice.rates, choice.stream);
  EXPECT_EQ(extension.mixRate, choice.mixRate);
  EXPECT_EQ(extension.mixChannels, choice.mixChannels);
  EXPECT_EQ(extension.requests & ZEL5_REQUEST_MIX_FORMAT, ZEL5_REQUEST_MIX_FORMAT)
      << "zel5-ctl always fixes the mix format";
}

// A listed rate is picked by distance, and a tie goes up: 10000 lies midway between 8000 and
// 12000, and 38050 midway between 32000 and 44100, while 38049 goes down. A range clamps the
// stream's rate, and mix rates stay between 1000 and 768000. Rates from the options win over both.
INSTANTIATE_TEST_SUITE_P(
    Choices, DefaultFormat,
    ::testing::Values(
        Choice{"AnyRateKeepsTheStreams", kAny, Stream(44100, 2), {}, {}, 44100, 2},
        Choice{"UnknownRatesKeepTheStreams", std::nullopt, Stream(22050, 2), {}, {}, 22050, 2},
        Choice{"OpusTakes48kFor44k1", kOpus, Stream(44100, 2), {}, {}, 48000, 2},
        Choice{"OpusTakes24kFor22k05", kOpus, Stream(22050, 2), {}, {}, 24000, 2},
        Choice{"OpusTakes12kFor11k025", kOpus, Stream(11025, 2), {}, {}, 12000, 2},
        Choice{"OpusTakesItsHighestAbove", kOpus, Stream(96000, 2), {}, {}, 48000, 2},
        Choice{"OpusTakesItsLowestBelow", kOpus, Stream(4000, 2), {}, {}, 8000, 2},
        Choice{"ATieBetween8kAnd12kGoesUp", kOpus, Stream(10000, 2), {}, {}, 12000, 2},
        Choice{"ATieBetween16kAnd24kGoesUp", kOpus, Stream(20000, 2), {}, {}, 24000, 2},
        Choice{"ATieBetween32kAnd44k1GoesUp", kMp3, Stream(38050, 2), {}, {}, 44100, 2},
        Choice{"OneBelowATieGoesDown", kMp3, Stream(38049, 2), {}, {}, 32000, 2},
        Choice{"Mp3Takes32kFor22k05", kMp3, Stream(22050, 2), {}, {}, 32000, 2},
        Choice{"ARangeHoldsTheStreamsRate", kFlac, Stream(88200, 2), {}, {}, 88200, 2},
        Choice{"ARangeCutsAtItsTop", kFlac, Stream(768000, 2), {}, {}, 655350, 2},
        Choice{"AStreamRateBelowTheMixRatesIsRaised", kAny, Stream(0, 2), {}, {}, 1000, 2},
        Choice{"AStreamRateAboveTheMixRatesIsLowered",
               std::nullopt,
               Stream(800000, 2),
               {},
               {},
               768000,
               2},
        Choice{"RatesOutsideTheMixRatesLeaveTheStreams",
               kBelowMixRates,
               Stream(44100, 2),
               {},
               {},
               44100,
               2},
        Choice{"AMonoStreamStillMixesStereo", kAny, Stream(22050, 1), {}, {}, 22050, 2},
        Choice{"ChannelsAskedForWin", kOpus, Stream(44100, 2), {}, 1, 48000, 1},
        Choice{"ARateAskedForWinsOverTheStreams", kAny, Stream(22050, 1), 48000, {}, 48000, 2},
        Choice{"ARateAskedForIsNotMoved", kOpus, Stream(44100, 2), 16000, 2, 16000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the requests differ between qualities: the default asks for high quality and the mix
// format, Quality::kClassic for the mix format alone. Every answer field stays zero.
TEST(ConnectRequest, CarriesTheMarkerAndTheQualityAndLeavesTheAnswersZero) {
  RecordOptions options;
  ControlExtension high = ConnectRequest(options, std::nullopt, Stream(44100, 2));
  EXPECT_EQ(high.magic, ZEL5_EXTENSION_MAGIC);
  EXPECT_EQ(high.version, 1u);
  EXPECT_EQ(high.requests, ZEL5_REQUEST_HIGH_QUALITY | ZEL5_REQUEST_MIX_FORMAT);
  EXPECT_EQ(high.pluginVersion, 0u);
  EXPECT_EQ(high.granted, 0u);
  EXPECT_EQ(high.refused, 0u);
  EXPECT_EQ(high.mixFormat.nSamplesPerSec, 0u);

  options.quality = Quality::kClassic;
  const ControlExtension classic = ConnectRequest(options, std::nullopt, Stream(44100, 2));
  EXPECT_EQ(classic.magic, ZEL5_EXTENSION_MAGIC);
  EXPECT_EQ(classic.requests, ZEL5_REQUEST_MIX_FORMAT);
}

TEST(StartInsideTheConnect, PutsTheRequestAndTheStartIntoAFilledIdleBlock) {
  RecordOptions options;
  options.channels = 1;
  // The hook only fills a block whose link id is 7, the id given here.
  const controller::AnnounceHook hook = StartInsideTheConnect(options, kOpus, 7);
  controller::SharedBlock block;
  controller::Announcement announcement{4321, {}};
  announcement.record.format = Stream(44100, 2);

  // The first call comes while the block's link id does not match, so the block must stay
  // untouched.
  hook(announcement, block);
  EXPECT_EQ(block.Snapshot().command, ZEL5_COMMAND_NONE) << "not filled: no link id yet";
  EXPECT_EQ(block.Snapshot().extension.magic, 0u);

  block.Store(&ControlBlock::linkId, 7);
  hook(announcement, block);
  ControlBlock filled = block.Snapshot();
  EXPECT_EQ(filled.command, ZEL5_COMMAND_START);
  EXPECT_EQ(filled.extension.magic, ZEL5_EXTENSION_MAGIC);
  EXPECT_EQ(filled.extension.requests, ZEL5_REQUEST_HIGH_QUALITY | ZEL5_REQUEST_MIX_FORMAT);
  EXPECT_EQ(filled.extension.mixRate, 48000u);
  EXPECT_EQ(filled.extension.mixChannels, 1u);

  // Taken back before the answer: the block ends the link, and starts
  // nothing.
  block.Store(&ControlBlock::command, ZEL5_COMMAND_NONE);
  block.Store(&ControlBlock::state, ZEL5_STATE_FAILED);
  announcement.record.format = Stream(16000, 1);
  hook(announcement, block);
  filled = block.Snapshot();
  EXPECT_EQ(filled.command, ZEL5_COMMAND_NONE);
  EXPECT_EQ(filled.extension.mixRate, 48000u);
}

}  // namespace
}  // namespace zel5::ctl
