// "zel5-ctl providers": what a library tells of its providers, with
// DescribeProvider (the WAV library) and without it (the test encoder
// library, which zel5-ctl can only ask for ids and names).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "ctl/encoder_library.h"
#include "ctl/providers_text.h"

namespace zel5::ctl {
namespace {

TEST(ProvidersListing, ADescribedLibraryShowsExtensionAndSetting) {
  const EncoderLibrary library(ZEL5ENC_WAV_LIBRARY, "providers");
  EXPECT_EQ(ProvidersText(library.Providers()),
            "ID  NAME            EXTENSION  SETTING\n"
            "1   WAV PCM 16-bit  wav        none\n");
}

TEST(ProvidersListing, WithoutDescribeProviderIdsAndNamesOnly) {
  const EncoderLibrary library(ZEL5ENC_TEST_LIBRARY, "providers");
  EXPECT_EQ(ProvidersText(library.Providers()),
            "ID  NAME          EXTENSION  SETTING\n"
            "1   Test encoder  ?          ?\n"
            "2   Second        ?          ?\n"
            "1   Shadow        ?          ?\n"
            "? the library has no DescribeProvider: its providers' extensions and settings are "
            "unknown\n");
}

TEST(ProvidersListing, ASettingShowsItsRangeUnitAndDefault) {
  EncoderProviderEntry entry{};
  std::strcpy(entry.extension, "opus");
  std::strcpy(entry.settingName, "bitrate");
  std::strcpy(entry.settingUnit, "kbit/s");
  entry.settingMinimum = 6;
  entry.settingMaximum = 256;
  entry.settingDefault = 96;
  EXPECT_EQ(ProvidersText({ProviderFacts{0, 13, "Opus", entry}}),
            "ID  NAME  EXTENSION  SETTING\n"
            "13  Opus  opus       bitrate 6 to 256 kbit/s, default 96\n");
}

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
