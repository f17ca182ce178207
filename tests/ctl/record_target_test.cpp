// What zel5-ctl works out before it registers: the file name from --out's
// fields, learning the extension from the library, and the settings bytes,
// with --setting checked against the provider's range. Against the WAV
// library, which describes its provider, and the test encoder library,
// which does not.
#include "ctl/record_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

#include "encoders/scratch_folder.h"

namespace zel5::ctl {
namespace {

using ::testing::HasSubstr;

std::uint32_t Word(const EncoderSettingsBytes& settings, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, settings.data() + offset, sizeof value);
  return value;
}

class RecordTargetTest : public ::testing::Test {
 protected:
  RecordOptions Options(const char* library, std::int32_t provider, const std::string& out) {
    RecordOptions options;
    options.library = library;
    options.provider = provider;
    options.output = scratch_.Path(out);
    return options;
  }

  void Touch(const std::string& name) { std::ofstream(scratch_.Path(name)) << "taken"; }

  std::string Failure(const RecordOptions& options) {
    try {
      PrepareTarget(options, now_);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "accepted";
  }

  test::ScratchFolder scratch_;
  std::tm now_{};
};

TEST_F(RecordTargetTest, CounterSkipsNamesTakenWithTheProvidersExtension) {
  Touch("take-1.wav");
  Touch("take-2.wav");
  Touch("take-3.tst");
  // The WAV library says "wav" through DescribeProvider.
  EXPECT_EQ(PrepareTarget(Options(ZEL5ENC_WAV_LIBRARY, 1, "take-{n}"), now_).output,
            scratch_.Path("take-3"));
  // The test library has no DescribeProvider: its encoder's GetInfo says "tst".
  EXPECT_EQ(PrepareTarget(Options(ZEL5ENC_TEST_LIBRARY, 1, "take-{n}"), now_).output,
            scratch_.Path("take-1"));
}

TEST_F(RecordTargetTest, SettingsCarryTheIdTheFlagsAndTheValue) {
  RecordOptions options = Options(ZEL5ENC_TEST_LIBRARY, 2, "take");
  EncoderSettingsBytes settings = PrepareTarget(options, now_).settings;
  EXPECT_EQ(Word(settings, 0), 2u);
  EXPECT_EQ(Word(settings, 4), 0u) << "no overwrite, provider's default";

  options.force = true;
  // The test library cannot tell a range: any value goes.
  options.setting = -7;
  settings = PrepareTarget(options, now_).settings;
  EXPECT_EQ(Word(settings, 0), 2u);
  EXPECT_EQ(Word(settings, 4), ZEL5_SETTINGS_FLAG_OVERWRITE | ZEL5_SETTINGS_FLAG_VALUE);
  EXPECT_EQ(static_cast<std::int32_t>(Word(settings, 8)), -7);
}

TEST_F(RecordTargetTest, RefusalsNameTheOptionAtFault) {
  RecordOptions setting = Options(ZEL5ENC_WAV_LIBRARY, 1, "take");
  setting.setting = 5;
  EXPECT_EQ(Failure(setting),
            "--setting: provider 1 (WAV PCM 16-bit) has no setting; leave --setting out");

  EXPECT_THAT(Failure(Options(ZEL5ENC_WAV_LIBRARY, 9, "take-{n}")),
              HasSubstr("--provider: '" ZEL5ENC_WAV_LIBRARY "' has no provider 9"));
  const std::string missing = scratch_.Path("nothere.so");
  EXPECT_THAT(Failure(Options(missing.c_str(), 1, "take-{n}")),
              HasSubstr("--library: cannot load '" + missing + "'"));
  EXPECT_THAT(Failure(Options(ZEL5ENC_WAV_LIBRARY, 1, "take-%Q")), HasSubstr("--out: '%Q'"));

  // The limit holds for the name as the fields make it.
  RecordOptions longName = Options(ZEL5ENC_WAV_LIBRARY, 1, "");
  longName.output += "%Y" + std::string(kLongestOutput - longName.output.size() - 2, 'x');
  EXPECT_THAT(Failure(longName), HasSubstr("--out (made absolute) is 252 bytes long; at most 250"));
}

TEST_F(RecordTargetTest, WithoutFieldsOrSettingALibraryThatFailsIsLeftToThePlugin) {
  // The plug-in reports a library that cannot be loaded, or a provider it
  // lacks, as it always has; zel5-ctl then knows no rates.
  RecordOptions missing = Options("/nowhere/lib.so", 1, "take");
  missing.rate = 44100;
  const RecordTarget target = PrepareTarget(missing, now_);
  EXPECT_EQ(target.output, scratch_.Path("take"));
  EXPECT_FALSE(target.rates);
  EXPECT_FALSE(PrepareTarget(Options(ZEL5ENC_WAV_LIBRARY, 9, "take"), now_).rates);
}

TEST_F(RecordTargetTest, TheProvidersRatesComeFromTheLibrary) {
  EXPECT_EQ(PrepareTarget(Options(ZEL5ENC_WAV_LIBRARY, 1, "take"), now_).rates,
            (ProviderRates{1, 0xFFFFFFFFu, {}}));
  // The test library has no DescribeProviderRates: any rate.
  EXPECT_FALSE(PrepareTarget(Options(ZEL5ENC_TEST_LIBRARY, 1, "take"), now_).rates);
}

#ifdef ZEL5ENC_SNDFILE_LIBRARY
TEST_F(RecordTargetTest, ARateTheProviderDoesNotTakeIsRefused) {
  RecordOptions opus = Options(ZEL5ENC_SNDFILE_LIBRARY, 13, "take");
  opus.rate = 44100;
  EXPECT_EQ(Failure(opus),
            "--rate: provider 13 (Opus, 96 kbit/s) takes 8000, 12000, 16000, 24000, 48000 Hz, "
            "not 44100");
  opus.rate = 24000;
  EXPECT_EQ(PrepareTarget(opus, now_).rates,
            (ProviderRates{8000, 48000, {8000, 12000, 16000, 24000, 48000}}));
  RecordOptions flac = Options(ZEL5ENC_SNDFILE_LIBRARY, 11, "take");
  flac.rate = 700000;
  EXPECT_THAT(Failure(flac), HasSubstr("takes 1 to 655350 Hz, not 700000"));
}
#endif

EncoderProviderEntry Entry(const char* setting, std::int32_t low, std::int32_t high) {
  EncoderProviderEntry entry{};
  entry.size = sizeof entry;
  std::strcpy(entry.settingName, setting);
  entry.settingMinimum = low;
  entry.settingMaximum = high;
  return entry;
}

TEST(CheckSetting, TakesTheRangeInclusiveAndNamesItWhenOutside) {
  const ProviderFacts flac{0, 11, "FLAC", Entry("level", 0, 8), std::nullopt};
  EXPECT_NO_THROW(CheckSetting(flac, 0));
  EXPECT_NO_THROW(CheckSetting(flac, 8));
  for (const std::int32_t value : {-1, 9}) {
    try {
      CheckSetting(flac, value);
      ADD_FAILURE() << value << " accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "--setting must be from 0 to 8 (the level of provider 11 (FLAC)), not " +
                    std::to_string(value));
    }
  }
  EXPECT_NO_THROW(
      CheckSetting(ProviderFacts{0, 7, "Undescribed", std::nullopt, std::nullopt}, 123456));
}

}  // namespace
}  // namespace zel5::ctl
