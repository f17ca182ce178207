// The switch from RIFF to RF64, on the encoder itself rather than through
// the library: in a real recording it happens past 4 GiB of data, and a test
// cannot write that much. The encoder takes the data size at which it
// switches, so here the switch comes after a few frames; the header it
// rewrites is the same one that a 4 GiB recording gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encoders/scratch_folder.h"
#include "support/pcm_format.h"
#include "wav_encoder.h"

namespace zel5::test {
namespace {

std::uint64_t Field(const std::string& bytes, std::size_t offset, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
  }
  return value;
}

struct Step {
  std::uint32_t blockBytes;
  bool rf64;  // after this block
};

TEST(Rf64Switch, TheHeaderTurnsRf64InPlaceOnceTheDataPassesTheLimitAndStaysSo) {
  ScratchFolder scratch;
  const WAVEFORMATEX format = Pcm(44100, 2);
  // Up to 8 data bytes fit a plain header here.
  wav::WavEncoder encoder(format, false, 8);
  const std::string path = scratch.Path("long.wav");
  ASSERT_EQ(encoder.Open(path.c_str()), 0);
  const Step steps[] = {{4, false}, {4, false}, {4, true}, {8, true}};
  std::string data;
  for (const Step& step : steps) {
    std::string block;
    for (std::uint32_t i = 0; i < step.blockBytes; ++i) {
      block += static_cast<char>('a' + data.size() + i);
    }
    ASSERT_EQ(encoder.WriteBlock(block.data(), step.blockBytes), 0);
    data += block;
    const std::string file = ReadBytes(path);
    const std::string at = std::to_string(data.size()) + " bytes";
    ASSERT_EQ(file.size(), 80 + data.size()) << at;
    EXPECT_EQ(file.substr(80), data) << at << ": the data never moves";
    EXPECT_EQ(file.substr(8, 4), "WAVE") << at;
    EXPECT_EQ(file.substr(48, 4), "fmt ") << at;
    EXPECT_EQ(Field(file, 16, 4), 28u) << at;
    if (!step.rf64) {
      EXPECT_EQ(file.substr(0, 4), "RIFF") << at;
      EXPECT_EQ(Field(file, 4, 4), 72 + data.size()) << at;
      EXPECT_EQ(file.substr(12, 4), "JUNK") << at;
      EXPECT_EQ(Field(file, 76, 4), data.size()) << at;
      continue;
    }
    EXPECT_EQ(file.substr(0, 4), "RF64") << at;
    EXPECT_EQ(Field(file, 4, 4), 0xFFFFFFFFu) << at;
    EXPECT_EQ(file.substr(12, 4), "ds64") << at;
    EXPECT_EQ(Field(file, 20, 8), 72 + data.size()) << at << ": RIFF size";
    EXPECT_EQ(Field(file, 28, 8), data.size()) << at << ": data size";
    EXPECT_EQ(Field(file, 36, 8), data.size() / 4) << at << ": frames";
    EXPECT_EQ(Field(file, 44, 4), 0u) << at << ": no table";
    EXPECT_EQ(file.substr(72, 4), "data") << at;
    EXPECT_EQ(Field(file, 76, 4), 0xFFFFFFFFu) << at;
  }
  ASSERT_EQ(encoder.Close(), 0);
  const std::string file = ReadBytes(path);
  EXPECT_EQ(file.substr(0, 4), "RF64");
  EXPECT_EQ(Field(file, 28, 8), data.size());
  EXPECT_EQ(file.substr(80), data);
}

TEST(Rf64Switch, AFileOpenedAgainStartsAsRiff) {
  ScratchFolder scratch;
  wav::WavEncoder encoder(Pcm(44100, 2), true, 4);
  const std::string path = scratch.Path("again.wav");
  const std::vector<std::int16_t> frames(4);
  ASSERT_EQ(encoder.Open(path.c_str()), 0);
  ASSERT_EQ(encoder.WriteBlock(frames.data(), 8), 0);
  ASSERT_EQ(ReadBytes(path).substr(0, 4), "RF64");
  ASSERT_EQ(encoder.Open(path.c_str()), 0);
  ASSERT_EQ(encoder.WriteBlock(frames.data(), 4), 0);
  EXPECT_EQ(ReadBytes(path).substr(0, 4), "RIFF");
}

}  // namespace
}  // namespace zel5::test
