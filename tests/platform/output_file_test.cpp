// A recording's file is made new and never replaces another by accident.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/output_file.h"
#include "platform/process.h"

namespace zel5::platform {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Of this process: the suites of other builds may run at the same time.
    folder_ = std::filesystem::temp_directory_path() /
              ("zel5-output-file-" + std::to_string(CurrentProcessId()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  static void Write(const OutputFile& file, const std::string& text) {
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

TEST_F(OutputFileTest, ANewFileIsMadeAndAnExistingOneIsRefusedWithTheSystemsReason) {
  const std::string path = Path("take.wav");
  std::string reason;
  {
    OutputFile file = CreateOutputFile(path, false, &reason);
    ASSERT_NE(file, nullptr) << reason;
    Write(file, "first\n\x1a\r\n");
  }
  EXPECT_EQ(Contents(path), "first\n\x1a\r\n") << "written in binary";

  EXPECT_EQ(CreateOutputFile(path, false, &reason), nullptr);
  EXPECT_NE(reason.find("exists"), std::string::npos) << reason;
  EXPECT_EQ(Contents(path), "first\n\x1a\r\n") << "the refused create changed the file";
}

TEST_F(OutputFileTest, ReplacingEmptiesTheExistingFile) {
  const std::string path = Path("take.wav");
  std::string reason;
  ASSERT_NE(CreateOutputFile(path, false, &reason), nullptr) << reason;
  {
    OutputFile file = CreateOutputFile(path, true, &reason);
    ASSERT_NE(file, nullptr) << reason;
    Write(file, "second");
  }
  EXPECT_EQ(Contents(path), "second");
}

TEST_F(OutputFileTest, AMissingFolderIsRefusedWithTheSystemsReason) {
  std::string reason;
  EXPECT_EQ(CreateOutputFile(Path("nowhere/take.wav"), true, &reason), nullptr);
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace zel5::platform
