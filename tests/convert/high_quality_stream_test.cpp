// The converter's high-quality path as a stream: the same bytes however the
// stream is split, exact frame counts, a caller short of room, the sizes it
// reports, and where it is the classic conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "support/heap_probe.h"
#include "support/pcm_format.h"
#include "support/uniform_noise.h"

namespace zel5 {
namespace {

using test::Pcm;

constexpr ConverterOptions kHighQuality{true, ConversionQuality::kHigh};

struct RatePair {
  std::uint32_t in;
  std::uint32_t out;
  std::uint16_t inChannels = 2;
  std::uint16_t outChannels = 2;
};

std::string PairName(const ::testing::TestParamInfo<RatePair>& info) {
  return std::to_string(info.param.in) + "_to_" + std::to_string(info.param.out) + "_" +
         std::to_string(info.param.inChannels) + "to" + std::to_string(info.param.outChannels);
}

// Up and down, near 1 and far from it, and ratios of large terms.
const RatePair kPairs[] = {
    {44100, 48000, 2, 2}, {48000, 44100, 2, 1}, {11025, 48000, 1, 2},
    {8000, 44100, 1, 1},  {22050, 48000, 2, 2}, {44100, 22050, 2, 2},
    {22050, 44100, 2, 1}, {48000, 8000, 1, 1},  {47999, 44100, 2, 2},
};

// A converter set up as a stream's ring sets it up: one second of 16-bit
// input, an output buffer of the size Init reports.
class Stream {
 public:
  Stream(const RatePair& pair, const ConverterOptions& options = kHighQuality)
      : in_(Pcm(pair.in, pair.inChannels)),
        out_(Pcm(pair.out, pair.outChannels)),
        converter_(MakeFormatConverter(options)) {
    EXPECT_EQ(converter_->Init(&in_, in_.nAvgBytesPerSec, &out_, &size_), S_OK);
    buffer_.resize(size_);
  }

  // Converts frames [at, at + n) of the signal with `room` output bytes
  // (all of Init's size by default) and returns the bytes written. A block
  // of no frames is refused and changes nothing.
  std::vector<std::uint8_t> Convert(const std::vector<double>& left,
                                    const std::vector<double>& right, std::size_t at,
                                    std::uint32_t n, std::uint32_t room = UINT32_MAX) {
    std::uint32_t written = 7;
    // The converter only reads a block's arrays.
    const SampleBlock block{n, const_cast<double*>(left.data() + at),
                            in_.nChannels == 2 ? const_cast<double*>(right.data() + at) : nullptr};
    const std::int32_t result =
        converter_->ConvertSamples(block, buffer_.data(), std::min(room, size_), &written);
    if (n == 0) {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(written, 7u);
      return {};
    }
    EXPECT_EQ(result, S_OK);
    return std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + written);
  }

  // The whole signal in blocks of these sizes, cycled; the bytes joined.
  std::vector<std::uint8_t> ConvertAll(const std::vector<double>& left,
                                       const std::vector<double>& right,
                                       const std::vector<std::uint32_t>& blocks) {
    std::vector<std::uint8_t> joined;
    std::size_t at = 0;
    for (std::size_t b = 0; at < left.size(); ++b) {
      const auto n = static_cast<std::uint32_t>(
          std::min<std::size_t>(blocks[b % blocks.size()], left.size() - at));
      const std::vector<std::uint8_t> part = Convert(left, right, at, n);
      joined.insert(joined.end(), part.begin(), part.end());
      at += n;
    }
    return joined;
  }

  FormatConverter* operator->() { return converter_.get(); }
  std::uint32_t size() const { return size_; }
  std::uint32_t outputFrameBytes() const { return out_.nBlockAlign; }

 private:
  WAVEFORMATEX in_;
  WAVEFORMATEX out_;
  FormatConverterPtr converter_;
  std::uint32_t size_ = 0;
  std::vector<std::uint8_t> buffer_;
};

std::uint64_t CeilOf(std::uint64_t frames, const RatePair& pair) {
  return (frames * pair.out + pair.in - 1) / pair.in;
}

// The same bytes however the stream is split, and from PCM as from doubles.
class HighQualitySplits : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualitySplits, WholeInBlocksAndInOddSplitsGiveTheSameBytes) {
  const RatePair& pair = GetParam();
  const std::uint32_t total = pair.in / 5;
  const std::vector<double> left = test::UniformNoise(total, 1, 0.9);
  const std::vector<double> right = test::UniformNoise(total, 2, 0.9);
  const std::vector<std::uint8_t> whole = Stream(pair).ConvertAll(left, right, {total});
  EXPECT_EQ(whole.size(), CeilOf(total, pair) * pair.outChannels * 2);
  const std::vector<std::vector<std::uint32_t>> splits = {
      {pair.in / 100}, {1}, {0, 1, 3, 0, 7, 1, 997, 13}, {4096, 0, 17}};
  for (const auto& split : splits) {
    EXPECT_EQ(Stream(pair).ConvertAll(left, right, split), whole) << "split of " << split[0];
  }
}

// PCM bytes in give what their doubles give: 16-bit samples over 32767.
TEST_P(HighQualitySplits, PcmBytesGiveWhatTheirDoublesGive) {
  const RatePair& pair = GetParam();
  const std::uint32_t total = pair.in / 10;
  const std::vector<double> noise = test::UniformNoise(total * pair.inChannels, 3, 0.9);
  std::vector<std::uint8_t> pcm;
  std::vector<double> left;
  std::vector<double> right;
  for (std::uint32_t i = 0; i < total * pair.inChannels; ++i) {
    const auto sample = static_cast<std::int16_t>(noise[i] * 32767.0);
    pcm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    pcm.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    (pair.inChannels == 2 && i % 2 == 1 ? right : left).push_back(sample / 32767.0);
  }
  const std::vector<std::uint8_t> fromDoubles = Stream(pair).ConvertAll(left, right, {total});

  Stream stream(pair);
  std::vector<std::uint8_t> fromBytes(stream.size());
  std::vector<std::uint8_t> joined;
  const std::uint32_t frameBytes = 2u * pair.inChannels;
  std::uint32_t done = 0;
  for (std::uint32_t b = 0; done < total; ++b) {
    const std::uint32_t n = std::min(total - done, 1 + b * 37 % 501);
    std::uint32_t written = 0;
    ASSERT_EQ(stream->ConvertBytes(pcm.data() + done * frameBytes, n * frameBytes, fromBytes.data(),
                                   stream.size(), &written),
              S_OK);
    joined.insert(joined.end(), fromBytes.begin(), fromBytes.begin() + written);
    done += n;
  }
  EXPECT_EQ(joined, fromDoubles);
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualitySplits, ::testing::ValuesIn(kPairs), PairName);

// However a long stream is split, every call leaves it at exactly
// ceil(n x output / input) frames for the n frames so far.
class HighQualityFrameCount : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityFrameCount, IsExactAfterEveryBlockOfALongRun) {
  const RatePair& pair = GetParam();
  Stream stream(pair);
  const std::vector<double> x = test::UniformNoise(pair.in, 4, 0.5);
  std::uint64_t in = 0;
  std::uint64_t out = 0;
  for (std::uint32_t b = 0; b < 3000; ++b) {
    const std::uint32_t n = 1 + b * 7919 % (pair.in / 50);
    out += stream.Convert(x, x, 0, n).size() / stream.outputFrameBytes();
    in += n;
    ASSERT_EQ(out, CeilOf(in, pair)) << "after block " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityFrameCount, ::testing::ValuesIn(kPairs), PairName);

// A caller short of room gets the first frames of the block, and the next
// block comes out as if every frame had been taken.
class HighQualityRoom : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityRoom, ACallerShortOfRoomGetsWhatFitsAndStaysInStep) {
  const RatePair& pair = GetParam();
  const std::uint32_t n = pair.in / 100;
  const std::vector<double> x = test::UniformNoise(4 * n, 5, 0.9);
  Stream roomy(pair);
  const std::vector<std::uint8_t> first = roomy.Convert(x, x, 0, n);
  const std::vector<std::uint8_t> second = roomy.Convert(x, x, n, n);
  const std::vector<std::uint8_t> third = roomy.Convert(x, x, 2 * n, 2 * n);
  for (const std::uint32_t frames : {0u, 1u, 7u}) {
    Stream shortOfRoom(pair);
    const std::uint32_t room = frames * shortOfRoom.outputFrameBytes() + 1;
    const std::vector<std::uint8_t> cut = shortOfRoom.Convert(x, x, 0, n, room);
    ASSERT_EQ(cut.size(), frames * shortOfRoom.outputFrameBytes());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), first.begin()));
    EXPECT_EQ(shortOfRoom.Convert(x, x, n, n), second) << frames << " frames of room";
    EXPECT_EQ(shortOfRoom.Convert(x, x, 2 * n, 2 * n), third) << frames << " frames of room";
  }
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityRoom, ::testing::ValuesIn(kPairs), PairName);

class HighQualityReset : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityReset, StartsAgainFromSilenceWithTheSameFilter) {
  const RatePair& pair = GetParam();
  Stream stream(pair);
  const std::vector<double> x = test::UniformNoise(pair.in / 10, 6, 0.9);
  const std::vector<std::uint8_t> first = stream.ConvertAll(x, x, {333});
  stream.ConvertAll(test::UniformNoise(1001, 7, 0.9), x, {1001});
  ASSERT_EQ(stream->Reset(), S_OK);
  EXPECT_EQ(stream.ConvertAll(x, x, {333}), first);
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityReset, ::testing::ValuesIn(kPairs), PairName);

class HighQualityAllocation : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityAllocation, IsNoneOnceABlockSizeWasSeen) {
  const RatePair& pair = GetParam();
  Stream stream(pair);
  std::vector<double> x = test::UniformNoise(pair.in / 10, 8, 0.9);
  stream.Convert(x, x, 0, pair.in / 10);
  std::vector<std::uint8_t> out(16);
  const test::HeapFigures before = test::HeapProbe::Figures();
  {
    test::HeapProbe::Counting counting;
    for (const std::uint32_t n : {pair.in / 100, 1u, pair.in / 10, 17u}) {
      std::uint32_t written = 0;
      stream->ConvertSamples({n, x.data(), x.data()}, out.data(), 16, &written);
    }
  }
  EXPECT_EQ(test::HeapProbe::Figures().allocations, before.allocations);
}

INSTANTIATE_TEST_SUITE_P(RatePairs, HighQualityAllocation, ::testing::ValuesIn(kPairs), PairName);

// Init's size holds the most one block of the stated input can give,
// floor(k x up / down) + 1 frames, and GetInputSize answers through the
// same ratio.
TEST(HighQualitySizes, OutputBufferAndInputSizeFollowTheExactRatio) {
  const struct {
    RatePair pair;
    std::uint32_t inputBytes;
    std::uint32_t outputBytes;
    std::uint32_t framesBack;
    std::uint32_t inputSize;
  } cases[] = {
      // 44100 x 160 / 147 = 48000, plus one frame.
      {{44100, 48000, 2, 2}, 176400, 192004, 48000, 176400},
      {{44100, 48000, 2, 1}, 176404, 96004, 48001, 176400},
      {{48000, 44100, 1, 2}, 96000, 176404, 100, 216},
      {{8000, 44100, 1, 1}, 16000, 88202, 44100, 16000},
      {{22050, 48000, 2, 2}, 88200, 192004, 48000, 88200},
  };
  for (const auto& c : cases) {
    const WAVEFORMATEX in = Pcm(c.pair.in, c.pair.inChannels);
    const WAVEFORMATEX out = Pcm(c.pair.out, c.pair.outChannels);
    FormatConverterPtr converter = MakeFormatConverter(kHighQuality);
    std::uint32_t outputBytes = 0;
    ASSERT_EQ(converter->Init(&in, c.inputBytes, &out, &outputBytes), S_OK);
    EXPECT_EQ(outputBytes, c.outputBytes) << c.pair.in << " to " << c.pair.out;
    EXPECT_EQ(converter->GetInputSize(c.framesBack), c.inputSize)
        << c.pair.in << " to " << c.pair.out;
  }
}

// Where the high-quality path has nothing to do, or cannot do it, the
// converter is the classic one, byte for byte and size for size.
class HighQualityAsClassic : public ::testing::TestWithParam<RatePair> {};

TEST_P(HighQualityAsClassic, GivesTheClassicBytes) {
  const RatePair& pair = GetParam();
  Stream high(pair);
  Stream classic(pair, ConverterOptions{});
  EXPECT_EQ(high.size(), classic.size());
  EXPECT_EQ(high->GetInputSize(4800), classic->GetInputSize(4800));
  const std::uint32_t total = std::min<std::uint32_t>(pair.in / 10, 200000);
  const std::vector<double> left = test::UniformNoise(total, 9, 1.2);
  const std::vector<double> right = test::UniformNoise(total, 10, 1.2);
  const std::vector<std::uint32_t> split{total / 7, 1, total / 3};
  EXPECT_EQ(high.ConvertAll(left, right, split), classic.ConvertAll(left, right, split));
}

INSTANTIATE_TEST_SUITE_P(EqualRatesAndRefusedRatios, HighQualityAsClassic,
                         ::testing::Values(RatePair{44100, 44100, 2, 2},
                                           RatePair{48000, 48000, 2, 1}, RatePair{8000, 8000, 1, 2},
                                           // 1/10000: the band-limited resampler's coefficients
                                           // would pass 2 MiB.
                                           RatePair{441000000, 44100, 2, 2},
                                           RatePair{480000000, 48000, 1, 1}),
                         PairName);

// A fixed pseudo-random signal in [-0.9, 0.9), the same on every system
// and C++ library.
std::vector<double> Signal(std::size_t n, std::uint32_t seed) {
  std::vector<double> x(n);
  for (double& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.9;
  }
  return x;
}

// The bytes of the high-quality path on a few pairs, the same on Linux and
// under Windows.
TEST(HighQualityBits, AreTheSameOnEverySystem) {
  std::uint64_t hash = 14695981039346656037u;
  for (const RatePair& pair : kPairs) {
    const std::vector<double> left = Signal(pair.in / 20, 11);
    const std::vector<double> right = Signal(pair.in / 20, 12);
    for (const std::uint8_t byte : Stream(pair).ConvertAll(left, right, {pair.in / 100})) {
      hash = (hash ^ byte) * 1099511628211u;
    }
  }
  EXPECT_EQ(hash, 3606150554403172618u);
}

}  // namespace
}  // namespace zel5
