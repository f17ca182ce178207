// The reason zel5-ctl adds to a start that could not open its encoder,
// found by asking the system about the output file, which stays as it was.
#include "ctl/output_trouble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "encoders/scratch_folder.h"

namespace zel5::ctl {
namespace {

using ::testing::HasSubstr;

TEST(OutputTrouble, AnExistingFileIsToldAndLeftAsItWas) {
  test::ScratchFolder scratch;
  const std::string path = scratch.Path("take.wav");
  { std::ofstream(path, std::ios::binary) << "an earlier take"; }
  const std::string why = OutputTrouble(path, false);
  EXPECT_THAT(why, HasSubstr(path + ": "));
  EXPECT_THAT(why, HasSubstr("; use --force to replace it, or another --out"));
  EXPECT_EQ(test::ReadBytes(path), "an earlier take");
  // With --force an existing file is not the trouble, and is never opened.
  EXPECT_EQ(OutputTrouble(path, true), "");
  EXPECT_EQ(test::ReadBytes(path), "an earlier take");
}

TEST(OutputTrouble, AMissingFolderOrAFolderInThePlaceIsTold) {
  test::ScratchFolder scratch;
  const std::string folder = scratch.Path("missing");
  for (const bool force : {false, true}) {
    EXPECT_EQ(OutputTrouble(scratch.Path("missing/take.wav"), force),
              scratch.Path("missing/take.wav") + ": the folder " + folder +
                  " does not exist; create it first");
  }
  std::filesystem::create_directory(scratch.Path("take.wav"));
  EXPECT_EQ(OutputTrouble(scratch.Path("take.wav"), true),
            scratch.Path("take.wav") + ": is a folder; choose another --out");
}

TEST(OutputTrouble, AFileThatCanBeMadeIsNoTroubleAndIsNotLeftBehind) {
  test::ScratchFolder scratch;
  const std::string path = scratch.Path("take.wav");
  EXPECT_EQ(OutputTrouble(path, false), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zel5::ctl
