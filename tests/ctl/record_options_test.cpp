// The command line of zel5-ctl: what a recording is asked for, and every
// bad line refused with a reason that names its fault.
#include "ctl/record_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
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

TEST(RecordOptions, TakesWhatTheLineGives) {
  std::ostringstream out;
  const auto options = ReadCommandLine({"record", "--library", "enc.so", "--provider", "7", "--out",
                                        "out/take", "--duration", "2.5", "--wait", "5"},
                                       out);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->library, std::filesystem::absolute("enc.so").string());
  EXPECT_EQ(options->provider, 7);
  EXPECT_EQ(options->output, std::filesystem::absolute("out/take").string());
  EXPECT_EQ(options->durationSeconds, 2.5);
  EXPECT_EQ(options->waitSeconds, 5.0);
  EXPECT_TRUE(out.str().empty());
}

TEST(RecordOptions, DefaultsAndLongestTexts) {
  std::ostringstream out;
  const std::string library = AbsolutePath(kLongestLibrary);
  const std::string output = AbsolutePath(kLongestOutput);
  const auto options = ReadCommandLine(
      {"record", "--library", library, "--provider", "2147483647", "--out", output}, out);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->library, library);
  EXPECT_EQ(options->provider, 2147483647);
  EXPECT_EQ(options->output, output);
  EXPECT_FALSE(options->durationSeconds);
  EXPECT_EQ(options->waitSeconds, 30.0);
}

TEST(RecordOptions, HelpWinsAndWritesTheUsage) {
  std::ostringstream out;
  EXPECT_FALSE(ReadCommandLine({"record", "--bogus", "--help"}, out));
  EXPECT_THAT(out.str(), ::testing::HasSubstr("zel5-ctl record --library PATH"));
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
        BadLine{{}, "expected the command record"},
        BadLine{{"play", "--out", "x"}, "unknown command 'play'"},
        BadLine{Record({"extra"}), "unexpected operand 'extra'"},
        BadLine{Record({"--rate", "1"}), "unknown option --rate"},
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
        BadLine{{"record", "--library", "l", "--provider", "1", "--out",
                 AbsolutePath(kLongestOutput + 1)},
                "--out (made absolute) is 251 bytes long; at most 250 fit"},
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
