// The vector PCM routines against plain per-sample arithmetic, byte for byte,
// on every lane and in every tail, and the converter at equal rates built on
// them.
#include "convert/pcm_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "convert/format_converter.h"
#include "support/pcm_format.h"

namespace zel5 {
namespace {

using test::Pcm;

// The conversion as written down: NaN is silence, clip to [-1, 1], scale,
// truncate toward zero, little-endian.
void ReferenceWrite(double sample, std::uint16_t bits, std::vector<std::uint8_t>& pcm) {
  if (std::isnan(sample)) {
    sample = 0.0;
  }
  sample = std::fmin(std::fmax(sample, -1.0), 1.0);
  const double scaled = std::trunc(sample * (bits == 8 ? 127.0 : 32767.0));
  const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
  pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
  if (bits == 16) {
    pcm.push_back(static_cast<std::uint8_t>(value >> 8));
  }
}

double ReferenceRead(const std::uint8_t* pcm, std::uint16_t bits) {
  if (bits == 8) {
    return static_cast<double>(static_cast<std::int8_t>(pcm[0])) * (1.0 / 127.0);
  }
  return static_cast<double>(static_cast<std::int16_t>(pcm[0] | pcm[1] << 8)) * (1.0 / 32767.0);
}

// Values where a vector form could part from the plain one: NaNs of either
// sign and payload, infinities, signed zeros, the clip limits and their
// neighbours, huge and tiny magnitudes, and products that land exactly on an
// integer or a half or one step beside one.
std::vector<double> EdgeValues() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values{std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::signaling_NaN(),
                             std::nan("0x5a5a"),
                             inf,
                             -inf,
                             0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             std::nextafter(1.0, 2.0),
                             std::nextafter(1.0, 0.0),
                             std::nextafter(-1.0, -2.0),
                             std::nextafter(-1.0, 0.0),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             1e300,
                             -1e300,
                             2147483648.0,
                             -2147483649.0,
                             0.5,
                             -0.5,
                             1.0078740157480315,
                             -1.0078740157480315};
  for (const double scale : {127.0, 32767.0}) {
    for (const double k : {1.0, 2.0, 63.0, 126.0, 127.0, 16383.0, 32766.0}) {
      for (const double at : {k / scale, (k + 0.5) / scale, (k - 0.5) / scale}) {
        for (const double v : {at, std::nextafter(at, 0.0), std::nextafter(at, 2.0)}) {
          values.push_back(v);
          values.push_back(-v);
        }
      }
    }
  }
  return values;
}

// Random samples around full scale with the edge values strewn among them, so
// that each edge value meets every lane of a vector and the scalar tail.
std::vector<double> Samples(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.3, 1.3);
  std::vector<double> x(n);
  for (double& v : x) {
    v = dist(gen);
  }
  const std::vector<double> edges = EdgeValues();
  std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
  for (std::size_t i = seed % 3; i < n; i += 1 + (gen() % 3)) {
    x[i] = edges[pick(gen)];
  }
  return x;
}

std::vector<std::uint8_t> Bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Every byte value in turn first, then random ones.
    bytes[i] = static_cast<std::uint8_t>(i < 256 ? i : gen());
  }
  return bytes;
}

// Block lengths that hit no vector step, exactly one, and every tail length.
const std::uint32_t kCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 441, 1001};

struct Layout {
  std::uint16_t bits;
  std::uint16_t channels;
};

const Layout kLayouts[] = {{8, 1}, {8, 2}, {16, 1}, {16, 2}};

std::string Name(const Layout& layout, std::uint32_t count, std::size_t offset) {
  return std::to_string(layout.bits) + " bits, " + std::to_string(layout.channels) + " channels, " +
         std::to_string(count) + " frames at offset " + std::to_string(offset);
}

TEST(PcmFastPath, SamplesToPcmMatchesThePlainArithmetic) {
  // One pool; blocks start at varied offsets so that no alignment is assumed.
  const std::vector<double> left = Samples(1100, 1), right = Samples(1100, 2);
  for (const Layout& layout : kLayouts) {
    const WAVEFORMATEX format = Pcm(8000, layout.channels, layout.bits);
    for (const std::uint32_t count : kCounts) {
      for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        const double* l = left.data() + offset;
        const double* r = right.data() + offset;
        std::vector<std::uint8_t> expected;
        for (std::uint32_t i = 0; i < count; ++i) {
          ReferenceWrite(l[i], layout.bits, expected);
          if (layout.channels == 2) {
            ReferenceWrite(r[i], layout.bits, expected);
          }
        }
        std::vector<std::uint8_t> pcm(expected.size() + 1, 0xEE);
        SamplesToPcm(SampleBlock{count, const_cast<double*>(l), const_cast<double*>(r)}, format,
                     pcm.data());
        EXPECT_EQ(pcm.back(), 0xEE) << Name(layout, count, offset);
        pcm.pop_back();
        ASSERT_EQ(pcm, expected) << Name(layout, count, offset);
      }
    }
  }
}

TEST(PcmFastPath, ChannelMeanToPcmMatchesThePlainArithmetic) {
  const std::vector<double> left = Samples(1100, 3), right = Samples(1100, 4);
  for (const std::uint16_t bits : {8, 16}) {
    const WAVEFORMATEX format = Pcm(8000, 1, bits);
    for (const std::uint32_t count : kCounts) {
      for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        const double* l = left.data() + offset;
        const double* r = right.data() + offset;
        std::vector<std::uint8_t> expected;
        for (std::uint32_t i = 0; i < count; ++i) {
          ReferenceWrite((r[i] + l[i]) * 0.5, bits, expected);
        }
        std::vector<std::uint8_t> pcm(expected.size());
        ChannelMeanToPcm(SampleBlock{count, const_cast<double*>(l), const_cast<double*>(r)}, format,
                         pcm.data());
        ASSERT_EQ(pcm, expected) << Name({bits, 1}, count, offset);
      }
    }
  }
}

TEST(PcmFastPath, PcmToSamplesMatchesThePlainArithmetic) {
  const std::vector<std::uint8_t> pool = Bytes(4 * 1100, 5);
  for (const Layout& layout : kLayouts) {
    const WAVEFORMATEX format = Pcm(8000, layout.channels, layout.bits);
    const std::size_t frameBytes = layout.channels * layout.bits / 8u;
    for (const std::uint32_t count : kCounts) {
      for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        const std::uint8_t* pcm = pool.data() + offset;
        std::vector<double> expectedLeft(count), expectedRight(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          expectedLeft[i] = ReferenceRead(pcm + i * frameBytes, layout.bits);
          if (layout.channels == 2) {
            expectedRight[i] = ReferenceRead(pcm + i * frameBytes + layout.bits / 8, layout.bits);
          }
        }
        // One spare double each, which must stay as it was.
        std::vector<double> left(count + 1, 7.0), right(count + 1, 7.0);
        PcmToSamples(pcm, format, SampleBlock{count, left.data(), right.data()});
        EXPECT_EQ(left.back(), 7.0) << Name(layout, count, offset);
        EXPECT_EQ(right.back(), 7.0) << Name(layout, count, offset);
        left.pop_back();
        right.pop_back();
        ASSERT_EQ(std::memcmp(left.data(), expectedLeft.data(), count * sizeof(double)), 0)
            << Name(layout, count, offset);
        if (layout.channels == 2) {
          ASSERT_EQ(std::memcmp(right.data(), expectedRight.data(), count * sizeof(double)), 0)
              << Name(layout, count, offset);
        }
      }
    }
  }
}

// What the converter writes at equal rates: each output frame from the input
// frame of the same index, channels mapped, then the plain arithmetic.
std::vector<std::uint8_t> ReferenceFrames(const std::vector<double>& left,
                                          const std::vector<double>& right,
                                          std::uint16_t inChannels, const WAVEFORMATEX& out) {
  std::vector<std::uint8_t> pcm;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double r = inChannels == 1 ? left[i] : right[i];
    if (out.nChannels == 1) {
      ReferenceWrite(inChannels == 2 ? (r + left[i]) * 0.5 : left[i], out.wBitsPerSample, pcm);
    } else {
      ReferenceWrite(left[i], out.wBitsPerSample, pcm);
      ReferenceWrite(r, out.wBitsPerSample, pcm);
    }
  }
  return pcm;
}

struct EqualRateCase {
  Layout in;  // bits matter only to ConvertBytes
  Layout out;
};

std::string Name(const EqualRateCase& c) {
  return std::to_string(c.in.bits) + "-bit " + std::to_string(c.in.channels) + " channels to " +
         std::to_string(c.out.bits) + "-bit " + std::to_string(c.out.channels);
}

// Whole, in 10 ms blocks, and in odd splits, one converter per run.
const std::vector<std::vector<std::uint32_t>> kSplits{
    {1001}, {80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 41}, {1, 3, 7, 13, 17, 960}};

class EqualRates : public ::testing::TestWithParam<EqualRateCase> {
 protected:
  FormatConverterPtr MakeConverter() const {
    const WAVEFORMATEX in = Pcm(8000, GetParam().in.channels, GetParam().in.bits);
    const WAVEFORMATEX out = Pcm(8000, GetParam().out.channels, GetParam().out.bits);
    FormatConverterPtr converter = MakeFormatConverter();
    std::uint32_t outputBytes = 0;
    EXPECT_EQ(converter->Init(&in, in.nAvgBytesPerSec, &out, &outputBytes), S_OK);
    return converter;
  }
  std::uint32_t OutputFrameBytes() const {
    return GetParam().out.channels * GetParam().out.bits / 8u;
  }
};

TEST_P(EqualRates, ConvertSamplesWholeInBlocksAndInOddSplitsGivesThePlainBytes) {
  const EqualRateCase& c = GetParam();
  const std::vector<double> left = Samples(1001, 6), right = Samples(1001, 7);
  const WAVEFORMATEX out = Pcm(8000, c.out.channels, c.out.bits);
  const std::vector<std::uint8_t> expected = ReferenceFrames(left, right, c.in.channels, out);
  for (const std::vector<std::uint32_t>& split : kSplits) {
    FormatConverterPtr converter = MakeConverter();
    std::vector<std::uint8_t> joined;
    std::size_t at = 0;
    for (const std::uint32_t n : split) {
      std::vector<double> l(left.begin() + static_cast<std::ptrdiff_t>(at),
                            left.begin() + static_cast<std::ptrdiff_t>(at + n));
      std::vector<double> r(right.begin() + static_cast<std::ptrdiff_t>(at),
                            right.begin() + static_cast<std::ptrdiff_t>(at + n));
      const std::vector<double> keptLeft = l, keptRight = r;
      std::vector<std::uint8_t> pcm(n * OutputFrameBytes());
      std::uint32_t written = 0;
      ASSERT_EQ(converter->ConvertSamples(
                    SampleBlock{n, l.data(), c.in.channels == 2 ? r.data() : nullptr}, pcm.data(),
                    static_cast<std::uint32_t>(pcm.size()), &written),
                S_OK);
      ASSERT_EQ(written, pcm.size());
      // The caller's arrays stay the caller's, untouched.
      ASSERT_EQ(std::memcmp(l.data(), keptLeft.data(), n * sizeof(double)), 0);
      ASSERT_EQ(std::memcmp(r.data(), keptRight.data(), n * sizeof(double)), 0);
      joined.insert(joined.end(), pcm.begin(), pcm.end());
      at += n;
    }
    ASSERT_EQ(joined, expected) << Name(c) << ", " << split.size() << " blocks";
  }
}

TEST_P(EqualRates, ConvertBytesWholeInBlocksAndInOddSplitsGivesThePlainBytes) {
  const EqualRateCase& c = GetParam();
  const std::uint32_t inFrameBytes = c.in.channels * c.in.bits / 8u;
  const std::vector<std::uint8_t> input = Bytes(1001 * inFrameBytes, 8);
  std::vector<double> left(1001), right(1001);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = ReferenceRead(input.data() + i * inFrameBytes, c.in.bits);
    right[i] =
        ReferenceRead(input.data() + i * inFrameBytes + (inFrameBytes - c.in.bits / 8u), c.in.bits);
  }
  const WAVEFORMATEX out = Pcm(8000, c.out.channels, c.out.bits);
  const std::vector<std::uint8_t> expected = ReferenceFrames(left, right, c.in.channels, out);
  for (const std::vector<std::uint32_t>& split : kSplits) {
    FormatConverterPtr converter = MakeConverter();
    std::vector<std::uint8_t> joined;
    std::size_t at = 0;
    for (const std::uint32_t n : split) {
      std::vector<std::uint8_t> pcm(n * OutputFrameBytes());
      std::uint32_t written = 0;
      ASSERT_EQ(
          converter->ConvertBytes(input.data() + at * inFrameBytes, n * inFrameBytes, pcm.data(),
                                  static_cast<std::uint32_t>(pcm.size()), &written),
          S_OK);
      ASSERT_EQ(written, pcm.size());
      joined.insert(joined.end(), pcm.begin(), pcm.end());
      at += n;
    }
    ASSERT_EQ(joined, expected) << Name(c) << ", " << split.size() << " blocks";
  }
}

TEST_P(EqualRates, AnOutputBufferCutsBothPathsToTheWholeFramesThatFit) {
  const EqualRateCase& c = GetParam();
  const std::vector<double> left = Samples(700, 9), right = Samples(700, 10);
  const WAVEFORMATEX out = Pcm(8000, c.out.channels, c.out.bits);
  std::vector<std::uint8_t> expected = ReferenceFrames(left, right, c.in.channels, out);
  const std::uint32_t frames = 301;
  expected.resize(frames * OutputFrameBytes());
  const std::uint32_t size = frames * OutputFrameBytes() + OutputFrameBytes() - 1;

  FormatConverterPtr converter = MakeConverter();
  std::vector<double> l = left, r = right;
  std::vector<std::uint8_t> pcm(size + 1, 0xEE);
  std::uint32_t written = 0;
  ASSERT_EQ(
      converter->ConvertSamples(SampleBlock{700, l.data(), r.data()}, pcm.data(), size, &written),
      S_OK);
  ASSERT_EQ(written, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pcm.begin())) << Name(c);
  EXPECT_EQ(pcm[written], 0xEE);
  EXPECT_EQ(pcm[size], 0xEE);

  const std::uint32_t inFrameBytes = c.in.channels * c.in.bits / 8u;
  const std::vector<std::uint8_t> input = Bytes(700 * inFrameBytes, 11);
  std::vector<std::uint8_t> cut(size + 1, 0xEE), whole(700 * OutputFrameBytes());
  ASSERT_EQ(converter->ConvertBytes(input.data(), 700 * inFrameBytes, cut.data(), size, &written),
            S_OK);
  ASSERT_EQ(written, expected.size());
  EXPECT_EQ(cut[written], 0xEE);
  ASSERT_EQ(converter->ConvertBytes(input.data(), 700 * inFrameBytes, whole.data(),
                                    static_cast<std::uint32_t>(whole.size()), &written),
            S_OK);
  EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + expected.size(), whole.begin())) << Name(c);
}

std::vector<EqualRateCase> AllLayouts() {
  std::vector<EqualRateCase> cases;
  for (const Layout& in : kLayouts) {
    for (const Layout& out : kLayouts) {
      cases.push_back({in, out});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, EqualRates, ::testing::ValuesIn(AllLayouts()),
                         [](const auto& info) {
                           const EqualRateCase& c = info.param;
                           return "In" + std::to_string(c.in.bits) + "x" +
                                  std::to_string(c.in.channels) + "Out" +
                                  std::to_string(c.out.bits) + "x" + std::to_string(c.out.channels);
                         });

}  // namespace
}  // namespace zel5
