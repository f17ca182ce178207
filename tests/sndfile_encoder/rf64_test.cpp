// WAV past 4 GiB without writing 4 GiB: the encoder's test seam moves the
// write position on by 4 GiB between two blocks, leaving a hole that a file
// system with sparse files does not store. libsndfile takes the data size
// from the file's size, as after real writing, so the header must switch
// from RIFF/WAVE to RF64 with its 64-bit sizes, and the block after the
// hole must decode where it lies.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "encoder_settings_fields.h"
#include "encoders/scratch_folder.h"
#include "sndfile_encoder.h"
#include "sndfile_formats.h"
#include "sndfile_provider.h"
#include "support/pcm_format.h"

namespace zel5::test {
namespace {

constexpr std::uint64_t kHole = std::uint64_t{1} << 32;

std::string Head(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(bytes));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

std::uint64_t Field(const std::string& bytes, std::size_t offset, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
  }
  return value;
}

// The frames at frame `from` on, as libsndfile reads them, and the file's
// format and length.
struct Read {
  int format = 0;
  sf_count_t frames = 0;
  std::vector<std::int16_t> samples;
};

Read ReadAt(const std::string& path, sf_count_t from, sf_count_t count) {
  Read read;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    return read;
  }
  read.format = info.format;
  read.frames = info.frames;
  read.samples.resize(static_cast<std::size_t>(count * info.channels));
  if (sf_seek(file, from, SEEK_SET) == from) {
    read.samples.resize(
        static_cast<std::size_t>(sf_readf_short(file, read.samples.data(), count) * info.channels));
  } else {
    read.samples.clear();
  }
  sf_close(file);
  return read;
}

std::vector<std::int16_t> Ramp(std::size_t count, int start, int step) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(start + static_cast<int>(i) * step);
  }
  return samples;
}

TEST(SndfileRf64Test, TheHeaderTurnsToRf64PastFourGibibytes) {
  ScratchFolder scratch;
  const std::string path = scratch.Path("long.wav");
  std::vector<std::uint8_t> settings(ZEL5_ENCODER_SETTINGS_SIZE, 0);
  encoders::WriteEncoderSettings({10, false, std::nullopt}, settings.data());
  sndfile::SndfileProvider provider(sndfile::KnownFormats()[0]);
  ASSERT_EQ(provider.GetId(), 10u);
  // The encoder itself, without the queued encoder that CreateEncoder wraps
  // it in: the test seam is its own.
  const std::unique_ptr<sndfile::SndfileEncoder> encoder(
      provider.Create(Pcm(44100, 2), settings.data()));
  ASSERT_NE(encoder, nullptr);
  ASSERT_EQ(encoder->Open(path.c_str()), 0);

  const auto first = Ramp(2000, 1, 7);
  const auto second = Ramp(2000, -3, -5);
  ASSERT_EQ(encoder->WriteBlock(first.data(), 4000), 0);
  std::string head = Head(path, 12);
  EXPECT_EQ(head.substr(0, 4), "RIFF");
  EXPECT_EQ(head.substr(8, 4), "WAVE");
  Read read = ReadAt(path, 0, 1000);
  EXPECT_EQ(read.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16);
  EXPECT_EQ(read.frames, 1000);
  EXPECT_EQ(read.samples, first);

  ASSERT_TRUE(encoder->SkipForTest(kHole));
  ASSERT_EQ(encoder->WriteBlock(second.data(), 4000), 0);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  if (static_cast<std::uint64_t>(status.st_blocks) * 512 > kHole / 2) {
    GTEST_SKIP() << "the file system stores holes: the test would write 4 GiB";
  }
  const sf_count_t frames = 1000 + static_cast<sf_count_t>(kHole / 4) + 1000;
  // What a crash leaves, read while the encoder still has the file open.
  const auto checkRf64 = [&](const char* when) {
    const std::string header = Head(path, 80);
    ASSERT_EQ(header.substr(0, 4), "RF64") << when;
    EXPECT_EQ(Field(header, 4, 4), 0xffffffffu) << when;
    EXPECT_EQ(header.substr(8, 8), "WAVEds64") << when;
    // ds64: the RIFF size, the data size and the frames, each 64-bit.
    EXPECT_EQ(Field(header, 20, 8), static_cast<std::uint64_t>(status.st_size) - 8) << when;
    const std::uint64_t dataBytes = Field(header, 28, 8);
    EXPECT_EQ(dataBytes, static_cast<std::uint64_t>(frames) * 4) << when;
    EXPECT_EQ(Field(header, 36, 8), static_cast<std::uint64_t>(frames)) << when;
    const Read end = ReadAt(path, frames - 1000, 1000);
    EXPECT_EQ(end.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << when;
    EXPECT_EQ(end.frames, frames) << when;
    EXPECT_EQ(end.samples, second) << when;
    const Read start = ReadAt(path, 0, 1000);
    EXPECT_EQ(start.samples, first) << when;
    const Read hole = ReadAt(path, 1000, 4);
    EXPECT_EQ(hole.samples, std::vector<std::int16_t>(8, 0)) << when;
  };
  checkRf64("while recording");
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  encoder->QueryCounterA(&a);
  encoder->QueryCounterB(&b);
  // Frames the encoder wrote, the hole not counted; the file's size, held
  // at the counter's top.
  EXPECT_EQ(a, 2000u);
  EXPECT_EQ(b, 0xffffffffu);
  EXPECT_EQ(encoder->Close(), 0);
  checkRf64("after Close");
}

}  // namespace
}  // namespace zel5::test
