// "zel5-ctl providers": what a library tells of its providers, with
// DescribeProvider (the WAV library) and without it (the test encoder
// library, which zel5-ctl can only ask for ids and names).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "ctl/encoder_library.h"
#include "ctl/providers_text.h"

namespace zel5::ctl {
namespace {

TEST(ProvidersListing, ADescribedLibraryShowsExtensionAndSetting) {
  const EncoderLibrary library(ZEL5ENC_WAV_LIBRARY, "providers");
  EXPECT_EQ(ProvidersText(library.Providers()),
            "ID  NAME            EXTENSION  SETTING  RATES\n"
            "1   WAV PCM 16-bit  wav        none     any\n");
}

TEST(ProvidersListing, WithoutDescribeProviderIdsAndNamesOnly) {
  const EncoderLibrary library(ZEL5ENC_TEST_LIBRARY, "providers");
  EXPECT_EQ(ProvidersText(library.Providers()),
            "ID  NAME          EXTENSION  SETTING  RATES\n"
            "1   Test encoder  ?          ?        ?\n"
            "2   Second        ?          ?        ?\n"
            "1   Shadow        ?          ?        ?\n"
            "? the library has no DescribeProvider: its providers' extensions and settings are "
            "unknown\n"
            "? the library tells no rates (DescribeProviderRates): zel5-ctl takes any rate\n");
}

TEST(ProvidersListing, ASettingShowsItsRangeUnitAndDefault) {
  EncoderProviderEntry entry{};
  std::strcpy(entry.extension, "opus");
  std::strcpy(entry.settingName, "bitrate");
  std::strcpy(entry.settingUnit, "kbit/s");
  entry.settingMinimum = 6;
  entry.settingMaximum = 256;
  entry.settingDefault = 96;
  const ProviderRates rates{8000, 48000, {8000, 12000, 16000, 24000, 48000}};
  EXPECT_EQ(ProvidersText({ProviderFacts{0, 13, "Opus", entry, rates}}),
            "ID  NAME  EXTENSION  SETTING                              RATES\n"
            "13  Opus  opus       bitrate 6 to 256 kbit/s, default 96  "
            "8000, 12000, 16000, 24000, 48000 Hz\n");
}

TEST(ProvidersListing, RatesForPeople) {
  const std::pair<ProviderRates, const char*> cases[] = {
      {{}, "any"},
      {{1000, 768000, {}}, "any"},
      {{1, 655350, {}}, "1 to 655350 Hz"},
      {{1001, 768000, {}}, "1001 to 768000 Hz"},
      {{32000, 48000, {32000, 44100, 48000}}, "32000, 44100, 48000 Hz"},
      {{8000, 8000, {8000}}, "8000 Hz"},
  };
  for (const auto& [rates, text] : cases) {
    EXPECT_EQ(RatesText(rates), text);
  }
}

EncoderProviderRates Record(std::uint32_t lowest, std::uint32_t highest,
                            std::initializer_list<std::uint32_t> listed, std::uint32_t count) {
  EncoderProviderRates record{};
  record.size = sizeof record;
  record.lowest = lowest;
  record.highest = highest;
  std::copy(listed.begin(), listed.end(), record.rates);
  record.count = count;
  return record;
}

TEST(ProviderRatesAnswer, IsTakenOnlyWhenItHoldsTogether) {
  EXPECT_EQ(ReadProviderRates(Record(8000, 48000, {8000, 48000}, 2)),
            (ProviderRates{8000, 48000, {8000, 48000}}));
  EXPECT_EQ(ReadProviderRates(Record(1, 655350, {}, 0)), (ProviderRates{1, 655350, {}}));
  EXPECT_EQ(ReadProviderRates(Record(8000, 8000, {8000}, 1)), (ProviderRates{8000, 8000, {8000}}));
  const EncoderProviderRates broken[] = {
      Record(48000, 8000, {}, 0),              // an empty range
      Record(8000, 48000, {8000, 48000}, 17),  // more than the record holds
      Record(8000, 48000, {48000, 8000}, 2),   // out of order
      Record(8000, 48000, {8000, 8000}, 2),    // twice
      Record(8000, 48000, {8000, 96000}, 2),   // out of the range
      Record(8000, 48000, {4000, 8000}, 2),
  };
  for (const EncoderProviderRates& record : broken) {
    EXPECT_FALSE(ReadProviderRates(record)) << record.lowest << " " << record.count;
  }
}

#ifdef ZEL5ENC_SNDFILE_LIBRARY
TEST(ProvidersListing, TheSndfileLibraryTellsOpusItsFewRates) {
  const EncoderLibrary library(ZEL5ENC_SNDFILE_LIBRARY, "providers");
  EXPECT_THAT(ProvidersText(library.Providers()),
              ::testing::ContainsRegex("\n13 +Opus[^\n]+ 8000, 12000, 16000, 24000, 48000 Hz\n"));
}
#endif

TEST(ProvidersListing, ALibraryWithoutEntryPointsIsRefusedByName) {
  try {
    EncoderLibrary library(ZEL5ENC_NOEXPORTS_LIBRARY, "providers");
    FAIL() << "loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), std::string("providers: '") + ZEL5ENC_NOEXPORTS_LIBRARY +
                                             "' is not an encoder library: it lacks "
                                             "GetProviderCount or GetProvider");
  }
}

}  // namespace
}  // namespace zel5::ctl
