// The command line of zel5-ctl: what a recording or a listing is asked
// for, and every bad line refused with a reason that names its fault.
#include "ctl/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace zel5::ctl {
namespace {

using Args = std::vector<std::string>;

Args Record(Args more) {
  Args args = {"record", "--library", "/lib/enc.so", "--provider", "1", "--out", "take"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// An absolute path of size bytes: this system's root, then "lll...".
std::string AbsolutePath(std::size_t size) {
  const std::string root = std::filesystem::current_path().root_path().string();
  return root + std::string(size - root.size(), 'l');
}

// The options of a record line; fails the test for anything else.
RecordOptions RecordLine(const Args& args) {
  std::ostringstream out;
  const auto command = ReadCommandLine(args, out);
  EXPECT_TRUE(out.str().empty());
  if (!command || !std::holds_alternative<RecordOptions>(*command)) {
    ADD_FAILURE() << "not a record command";
    return {};
  }
  return std::get<RecordOptions>(*command);
}

TEST(RecordOptions, TakesWhatTheLineGives) {
  const RecordOptions options = RecordLine(
      {"record",    "--library", "enc.so", "--provider", "7",          "--out",  "out/take-{n}",
       "--force",   "--setting", "-3",     "--duration", "2.5",        "--wait", "5",
       "--quality", "classic",   "--rate", "22050",      "--channels", "1"});
  EXPECT_EQ(options.library, std::filesystem::absolute("enc.so").string());
  EXPECT_EQ(options.provider, 7);
  EXPECT_EQ(options.output, std::filesystem::absolute("out/take-{n}").string());
  EXPECT_TRUE(options.force);
  EXPECT_EQ(options.setting, -3);
  EXPECT_EQ(options.durationSeconds, 2.5);
  EXPECT_EQ(options.waitSeconds, 5.0);
  EXPECT_EQ(options.quality, Quality::kClassic);
  EXPECT_EQ(options.rate, 22050u);
  EXPECT_EQ(options.channels, 1u);
}

TEST(RecordOptions, TheMixFormatsLimitsAreTaken) {
  struct Line {
    Args more;
    Quality quality;
    std::optional<std::uint32_t> rate;
    std::optional<std::uint16_t> channels;
  };
  const Line lines[] = {
      {{"--quality", "high"}, Quality::kHigh, std::nullopt, std::nullopt},
      {{"--rate", "1000"}, Quality::kHigh, 1000, std::nullopt},
      {{"--rate", "768000", "--channels", "2"}, Quality::kHigh, 768000, 2},
      {{"--channels", "1", "--quality", "classic"}, Quality::kClassic, std::nullopt, 1},
  };
  for (const Line& line : lines) {
    const RecordOptions options = RecordLine(Record(line.more));
    EXPECT_EQ(options.quality, line.quality) << line.more[0];
    EXPECT_EQ(options.rate, line.rate) << line.more[0];
    EXPECT_EQ(options.channels, line.channels) << line.more[0];
  }
}

TEST(RecordOptions, DefaultsAndLongestTexts) {
  const std::string library = AbsolutePath(kLongestLibrary);
  const RecordOptions options =
      RecordLine({"record", "--library", library, "--provider", "2147483647", "--out", "take"});
  EXPECT_EQ(options.library, library);
  EXPECT_EQ(options.provider, 2147483647);
  EXPECT_FALSE(options.force);
  EXPECT_FALSE(options.setting);
  EXPECT_FALSE(options.durationSeconds);
  EXPECT_EQ(options.waitSeconds, 30.0);
  EXPECT_EQ(options.quality, Quality::kHigh) << "people who record want the better sound";
  EXPECT_FALSE(options.rate);
  EXPECT_FALSE(options.channels);
}

TEST(CommandLine, ProvidersTakesOneLibraryMadeAbsolute) {
  std::ostringstream out;
  const auto command = ReadCommandLine({"providers", "enc.so"}, out);
  ASSERT_TRUE(command);
  const auto* request = std::get_if<ProvidersRequest>(&*command);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->library, std::filesystem::absolute("enc.so").string());
}

TEST(CommandLine, HelpWinsAndWritesTheUsageWithExamples) {
  std::ostringstream out;
  EXPECT_FALSE(ReadCommandLine({"record", "--bogus", "--help"}, out));
  EXPECT_THAT(out.str(), ::testing::HasSubstr("zel5-ctl record --library PATH"));
  EXPECT_THAT(out.str(), ::testing::HasSubstr("Examples:"));
}

TEST(CommandLine, VersionWinsOverABadLine) {
  std::ostringstream out;
  EXPECT_FALSE(ReadCommandLine({"play", "--bogus", "--help", "--version"}, out));
  EXPECT_EQ(out.str(), std::string("zel5-ctl ") + ZEL5_VERSION + "\n");
}

struct BadLine {
  Args args;
  std::string reason;  // a part of the message
};

void PrintTo(const BadLine& line, std::ostream* out) {
  *out << line.reason;
}

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, IsRefusedNamingTheFault) {
  std::ostringstream out;
  try {
    ReadCommandLine(GetParam().args, out);
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().reason));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLine,
    ::testing::Values(
        BadLine{{}, "expected a command, record or providers"},
        BadLine{{"play", "--out", "x"}, "unknown command 'play'; the commands are record and"},
        BadLine{{"providers"}, "providers needs the library to list"},
        BadLine{{"providers", "a.so", "b.so"}, "unexpected operand 'b.so'"},
        BadLine{{"providers", "a.so", "--force"}, "providers takes no option, not --force"},
        BadLine{{"providers", "a.so", "--out", "x"}, "providers takes no option, not --out"},
        BadLine{Record({"--force", "--force"}), "--force given twice"},
        BadLine{Record({"--setting", "high"}),
                "--setting must be a whole number from -2147483648 to 2147483647, not 'high'"},
        BadLine{Record({"--setting", "2147483648"}), "--setting must be a whole number"},
        BadLine{Record({"--setting", "5x"}), "--setting must be a whole number"},
        BadLine{Record({"--setting"}), "--setting needs a value"},
        BadLine{Record({"extra"}), "unexpected operand 'extra'"},
        BadLine{Record({"--rate", "999"}),
                "--rate must be a whole number from 1000 to 768000, not '999'"},
        BadLine{Record({"--rate", "768001"}), "--rate must be a whole number from 1000 to"},
        BadLine{Record({"--rate", "44.1k"}), "--rate must be a whole number"},
        BadLine{Record({"--rate"}), "--rate needs a value"},
        BadLine{Record({"--channels", "0"}), "--channels must be 1 (mono) or 2 (stereo), not '0'"},
        BadLine{Record({"--channels", "3"}), "--channels must be 1 (mono) or 2 (stereo)"},
        BadLine{Record({"--channels", "stereo"}), "--channels must be 1 (mono) or 2 (stereo)"},
        BadLine{Record({"--quality", "best"}), "--quality must be high or classic, not 'best'"},
        BadLine{Record({"--quality", "High"}), "--quality must be high or classic, not 'High'"},
        BadLine{Record({"--quality", "high", "--quality", "classic"}), "--quality given twice"},
        BadLine{Record({"--bitrate", "1"}), "unknown option --bitrate"},
        BadLine{Record({"--out", "again"}), "--out given twice"},
        BadLine{{"record", "--provider", "1", "--out", "x"}, "--library is required"},
        BadLine{{"record", "--library", "l", "--out", "x"}, "--provider is required"},
        BadLine{{"record", "--library", "l", "--provider", "1"}, "--out is required"},
        BadLine{{"record", "--library", "", "--provider", "1", "--out", "x"},
                "--library may not be empty"},
        BadLine{{"record", "--library", "l", "--provider", "-1", "--out", "x"}, "--provider"},
        BadLine{{"record", "--library", "l", "--provider", "2147483648", "--out", "x"},
                "--provider must be a whole number from 0 to 2147483647"},
        BadLine{{"record", "--library", "l", "--provider", "one", "--out", "x"}, "--provider"},
        BadLine{{"record", "--library", AbsolutePath(kLongestLibrary + 1), "--provider", "1",
                 "--out", "x"},
                "--library (made absolute) is 260 bytes long; at most 259 fit"},
        BadLine{Record({"--duration", "0"}), "--duration must be more than 0"},
        BadLine{Record({"--duration", "86400.5"}), "--duration must be a number from 0 to 86400"},
        BadLine{Record({"--duration", "nan"}), "--duration"},
        BadLine{Record({"--wait", "0"}), "--wait must be more than 0"},
        BadLine{Record({"--wait", "-3"}), "--wait"},
        BadLine{Record({"--wait"}), "--wait needs a value"}));

}  // namespace
}  // namespace zel5::ctl
