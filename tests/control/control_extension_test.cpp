// The control block's opt-in extension. A block without the marker keeps
// every byte of the range and records as before; with it, the link mixes in
// the format asked for at connect and converts as asked at the start, and
// every publish says what was granted and what was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/recorder_fixture.h"
#include "convert/format_converter.h"

namespace zel5::test {
namespace {

constexpr WAVEFORMATEX kStreamFormat{1, 2, 44100, 176400, 4, 16, 0};

WAVEFORMATEX Pcm16(std::uint32_t rate, std::uint16_t channels) {
  const auto blockAlign = static_cast<std::uint16_t>(2 * channels);
  return {1, channels, rate, rate * blockAlign, blockAlign, 16, 0};
}

ControlExtension Asking(std::uint32_t requests, std::uint32_t rate = 0,
                        std::uint32_t channels = 0) {
  ControlExtension extension{};
  extension.magic = ZEL5_EXTENSION_MAGIC;
  extension.version = ZEL5_EXTENSION_VERSION;
  extension.requests = requests;
  extension.mixRate = rate;
  extension.mixChannels = channels;
  return extension;
}

std::string Bytes(const void* data, std::size_t size) {
  return {static_cast<const char*>(data), size};
}

std::string FormatText(const WAVEFORMATEX& format) {
  return "rate=" + std::to_string(format.nSamplesPerSec) +
         " channels=" + std::to_string(format.nChannels) +
         " bits=" + std::to_string(format.wBitsPerSample);
}

// Takes are long: name the first difference rather than print them.
void ExpectSameTake(const std::string& take, const std::string& expected) {
  const auto [differs, _] =
      std::mismatch(take.begin(), take.end(), expected.begin(), expected.end());
  EXPECT_TRUE(take.size() == expected.size() && differs == take.end())
      << "take of " << take.size() << " bytes, expected " << expected.size()
      << "; first difference at byte " << (differs - take.begin());
}

class ControlExtensionTest : public RecorderFixture {
 protected:
  static constexpr int kBlocks = 12;

  // Links with the block as the test left it, starts, records kBlocks
  // blocks and stops. Gives the Recording publish; between the connect and
  // the start, beforeStart may change the block.
  ControlBlock Record(const std::function<void()>& beforeStart = [] {}) {
    Attach();
    Buffer();
    beforeStart();
    PrepareStart(Succeeding(), ZEL5ENC_TEST_LIBRARY);
    Command(ZEL5_COMMAND_START);
    BufferAndPump();
    // A post shows the block as it is when handled: take this one before
    // anything else is published.
    const ControlBlock started = Posts(1).front().block;
    for (int i = 1; i < kBlocks; ++i) {
      SetBlock(i);
      BufferAndPump();
    }
    // The stop's buffer is the take's last.
    SetBlock(kBlocks);
    Command(ZEL5_COMMAND_STOP);
    BufferAndPump();
    const std::vector<controller::PostedMessage> posts = PostsUntilClosed();
    for (const controller::PostedMessage& post : posts) {
      if (post.message == MSG_BLOCK_UPDATED) {
        EXPECT_EQ(Bytes(&post.block.extension, sizeof(ControlExtension)),
                  Bytes(&posts.front().block.extension, sizeof(ControlExtension)))
            << "every publish carries the same answer";
      }
    }
    EXPECT_EQ(started.state, ZEL5_STATE_RECORDING);
    return started;
  }

  // What blocks 1 to kBlocks become, converted alone into the mix format.
  std::string Converted(const WAVEFORMATEX& mix, const ConverterOptions& options) {
    FormatConverterPtr converter = MakeFormatConverter(options);
    std::uint32_t size = 0;
    EXPECT_EQ(converter->Init(&kStreamFormat, kStreamFormat.nAvgBytesPerSec, &mix, &size), S_OK);
    std::vector<std::uint8_t> buffer(size);
    std::string pcm;
    for (int i = 1; i <= kBlocks; ++i) {
      SetBlock(i);
      std::uint32_t written = 0;
      converter->ConvertSamples(*stream_.GetSamples(), buffer.data(), size, &written);
      pcm.append(reinterpret_cast<const char*>(buffer.data()), written);
    }
    return pcm;
  }

  bool EncoderOpenedOn(const WAVEFORMATEX& mix) {
    const std::string expected = "CreateEncoder provider=0 " + FormatText(mix);
    for (const std::string& line : CallLog()) {
      if (line == expected) {
        return true;
      }
    }
    ADD_FAILURE() << "no \"" << expected << "\" in the encoder's calls";
    return false;
  }

  // A table's next case starts on a new controller with an empty call log
  // and a take of its own name.
  void NextCase() {
    module_.reset();
    controller_ = controller::ControllerEndpoint::Create();
    ASSERT_NE(controller_, nullptr);
    host_.windows.window = controller_->Window();
    std::filesystem::remove(log_);
    takeName_ = "take" + std::to_string(++cases_);
  }

  void PrepareStart(const test_encoder::Settings& settings, const std::string& library) {
    RecorderFixture::PrepareStart(settings, library, takeName_);
  }
  std::string Take() { return FileBytes(output_ / (takeName_ + ".tst")); }

  int cases_ = 0;
  std::string takeName_ = "take";
};

// A controller that knows nothing of the extension, or one whose marker is
// not whole, gets its bytes back untouched and the take it always got.
TEST_F(ControlExtensionTest, WithoutTheMarkerTheRangeIsCarriedAndTheTakeIsAsBefore) {
  struct Case {
    const char* name;
    std::uint32_t magic;
    std::uint32_t version;
  };
  for (const Case& c :
       {Case{"no marker", 0x01020304u, 1}, Case{"version 0", ZEL5_EXTENSION_MAGIC, 0},
        Case{"other magic", ZEL5_EXTENSION_MAGIC ^ 1u, 1}}) {
    SCOPED_TRACE(c.name);
    NextCase();
    ControlExtension written{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&written);
    for (std::size_t i = 0; i < sizeof written; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    written.magic = c.magic;
    written.version = c.version;
    written.requests = ZEL5_REQUEST_KNOWN;
    written.mixRate = 22050;
    written.mixChannels = 1;
    block().SetExtension(written);

    const ControlBlock started = Record();
    EXPECT_EQ(Bytes(&started.extension, sizeof written), Bytes(&written, sizeof written));
    EXPECT_TRUE(EncoderOpenedOn(kStreamFormat));
    ExpectSameTake(Take(), Converted(kStreamFormat, {}));
  }
}

TEST_F(ControlExtensionTest, WhatIsAskedIsGrantedAndRecorded) {
  struct Case {
    const char* name;
    ControlExtension asked;
    WAVEFORMATEX mix;
    ConversionQuality quality;
  };
  const std::uint32_t both = ZEL5_REQUEST_HIGH_QUALITY | ZEL5_REQUEST_MIX_FORMAT;
  for (const Case& c : {
           Case{"both, 48 kHz mono", Asking(both, 48000, 1), Pcm16(48000, 1),
                ConversionQuality::kHigh},
           Case{"format, 22050 Hz stereo", Asking(ZEL5_REQUEST_MIX_FORMAT, 22050, 2),
                Pcm16(22050, 2), ConversionQuality::kClassic},
           Case{"quality alone", Asking(ZEL5_REQUEST_HIGH_QUALITY), kStreamFormat,
                ConversionQuality::kHigh},
           Case{"the lowest rate", Asking(ZEL5_REQUEST_MIX_FORMAT, ZEL5_MIX_RATE_LOWEST, 2),
                Pcm16(ZEL5_MIX_RATE_LOWEST, 2), ConversionQuality::kClassic},
           Case{"nothing", Asking(0), kStreamFormat, ConversionQuality::kClassic},
       }) {
    SCOPED_TRACE(c.name);
    NextCase();
    block().SetExtension(c.asked);

    const ControlExtension answer = Record().extension;
    EXPECT_EQ(answer.magic, ZEL5_EXTENSION_MAGIC);
    EXPECT_EQ(answer.requests, c.asked.requests) << "the requests are carried as written";
    EXPECT_EQ(answer.mixRate, c.asked.mixRate);
    EXPECT_EQ(answer.pluginVersion, 1u);
    EXPECT_EQ(answer.granted, c.asked.requests);
    EXPECT_EQ(answer.refused, 0u);
    EXPECT_EQ(Bytes(&answer.mixFormat, sizeof c.mix), Bytes(&c.mix, sizeof c.mix));
    EXPECT_TRUE(EncoderOpenedOn(c.mix));
    ConverterOptions options;
    options.quality = c.quality;
    ExpectSameTake(Take(), Converted(c.mix, options));
  }
}

// A bad request is refused and the rest of the link goes on as if it had
// not been made: the mix follows the stream, other requests stand.
TEST_F(ControlExtensionTest, BadRequestsAreRefusedAndChangeNothingElse) {
  struct Case {
    const char* name;
    ControlExtension asked;
    WAVEFORMATEX mix;
    std::uint32_t granted;
    std::uint32_t refused;
  };
  const std::uint32_t format = ZEL5_REQUEST_MIX_FORMAT;
  const std::uint32_t unknown = 0x80000100u;
  for (const Case& c : {
           Case{"rate 0", Asking(format, 0, 2), kStreamFormat, 0, format},
           Case{"below the lowest", Asking(format, ZEL5_MIX_RATE_LOWEST - 1, 2), kStreamFormat, 0,
                format},
           Case{"above the highest", Asking(format, ZEL5_MIX_RATE_HIGHEST + 1, 2), kStreamFormat, 0,
                format},
           Case{"no channels", Asking(format, 48000, 0), kStreamFormat, 0, format},
           Case{"3 channels", Asking(format, 48000, 3), kStreamFormat, 0, format},
           Case{"unknown bits beside a good format", Asking(format | unknown, 48000, 2),
                Pcm16(48000, 2), format, unknown},
       }) {
    SCOPED_TRACE(c.name);
    NextCase();
    block().SetExtension(c.asked);

    const ControlExtension answer = Record().extension;
    EXPECT_EQ(answer.pluginVersion, 1u);
    EXPECT_EQ(answer.granted, c.granted);
    EXPECT_EQ(answer.refused, c.refused);
    EXPECT_EQ(answer.mixFormat.nSamplesPerSec, c.mix.nSamplesPerSec);
    EXPECT_EQ(answer.mixFormat.nChannels, c.mix.nChannels);
    EXPECT_TRUE(EncoderOpenedOn(c.mix));
    ExpectSameTake(Take(), Converted(c.mix, {}));
  }
}

// The mix format is fixed where the mixer is made, at connect; the quality
// is read with the rest of the start, from the block as it is then.
TEST_F(ControlExtensionTest, TheFormatIsReadAtConnectAndTheQualityAtTheStart) {
  block().SetExtension(Asking(ZEL5_REQUEST_MIX_FORMAT, 48000, 2));
  const ControlExtension answer =
      Record([this] {
        block().SetExtension(
            Asking(ZEL5_REQUEST_MIX_FORMAT | ZEL5_REQUEST_HIGH_QUALITY | 0x10u, 32000, 1));
      }).extension;
  EXPECT_EQ(answer.requests, ZEL5_REQUEST_MIX_FORMAT) << "written back as read at connect";
  EXPECT_EQ(answer.granted, ZEL5_REQUEST_MIX_FORMAT | ZEL5_REQUEST_HIGH_QUALITY);
  EXPECT_EQ(answer.refused, 0x10u);
  EXPECT_TRUE(EncoderOpenedOn(Pcm16(48000, 2)));
  ConverterOptions high;
  high.quality = ConversionQuality::kHigh;
  ExpectSameTake(Take(), Converted(Pcm16(48000, 2), high));
}

}  // namespace
}  // namespace zel5::test
