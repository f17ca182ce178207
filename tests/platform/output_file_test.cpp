// A recording's file is made new and never replaces another by accident.
#include <gtest/gtest.h>

#include <cstdint>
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

// A write 5 GiB in, and one back at the start: offsets past both 2 and 4 GiB
// reach their place. The file is sparse, so nothing near 5 GiB is written.
TEST_F(OutputFileTest, SeeksReachPastFourGibibytes) {
  const std::string path = Path("large.wav");
  constexpr std::int64_t kFar = std::int64_t{5} << 30;
  std::string reason;
  {
    OutputFile file = CreateOutputFile(path, false, &reason);
    ASSERT_NE(file, nullptr) << reason;
    ASSERT_TRUE(SeekOutputFile(file.get(), kFar));
    Write(file, "end");
    ASSERT_TRUE(SeekOutputFile(file.get(), 1));
    Write(file, "x");
  }
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kFar) + 3);
  std::ifstream in(path, std::ios::binary);
  char start[2] = {};
  in.read(start, 2);
  EXPECT_EQ(std::string(start, 2), std::string("\0x", 2));
  in.seekg(kFar);
  std::string end(3, '\0');
  in.read(end.data(), 3);
  EXPECT_EQ(end, "end");
}

}  // namespace
}  // namespace zel5::platform
