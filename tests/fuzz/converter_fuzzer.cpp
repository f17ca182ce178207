// Drives one format converter, of either quality, through random formats,
// blocks, buffer sizes, resets and stops. A second converter gets the same calls with room for
// everything, so the first one's output can be checked for what a short
// buffer must keep: whole frames, the same bytes, nothing past its end.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/format_converter.h"
#include "fuzz_check.h"
#include "fuzz_formats.h"

namespace zel5::fuzz {
namespace {

// The resampler's factors are at most 49, so a block of n frames gives at
// most 49 n + 1 frames; the rate correction then brings that to the output
// rate, at most n x output / input + 2, as much as the high-quality path
// gives straight from the input. A roomy buffer holds 49 n + 1 frames, and
// never less than the largest short buffer: a block that gives more is cut
// alike by both converters, and neither makes the frames it drops.
constexpr std::uint64_t kLargestFactor = 49;
constexpr std::uint32_t kLargestBlock = 4096;
constexpr std::uint32_t kLargestShort = 1 << 16;
constexpr std::uint8_t kUntouched = 0xA5;

std::uint32_t FrameBytes(const WAVEFORMATEX& format) {
  return static_cast<std::uint32_t>(format.nChannels) * format.wBitsPerSample / 8;
}

bool Convertible(const WAVEFORMATEX& format) {
  return (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
         (format.nChannels == 1 || format.nChannels == 2);
}

// Formats every host hands out: these must never be refused.
bool Ordinary(const WAVEFORMATEX& input, const WAVEFORMATEX& output) {
  const auto ordinaryRate = [](std::uint32_t rate) { return rate >= 1 && rate <= 400000; };
  return ordinaryRate(input.nSamplesPerSec) && ordinaryRate(output.nSamplesPerSec) &&
         input.nChannels >= 1 && input.nChannels <= 6 &&
         (input.wBitsPerSample == 8 || input.wBitsPerSample == 16 || input.wBitsPerSample == 24) &&
         Convertible(output);
}

class Harness {
 public:
  explicit Harness(FuzzedDataProvider& data)
      : data_(data),
        options_(ChooseOptions(data)),
        short_(MakeFormatConverter(options_)),
        roomy_(MakeFormatConverter(options_)) {}

  bool Ready() const { return convertersOk_; }

  void Step() {
    switch (data_.ConsumeIntegralInRange<int>(0, 5)) {
      case 0:
        Init();
        break;
      case 1:
        ConvertSamples();
        break;
      case 2:
        ConvertBytes();
        break;
      case 3: {
        const std::int32_t expected = ready_ ? S_OK : E_FAIL;
        ZEL5_FUZZ_CHECK(short_->Reset() == expected);
        ZEL5_FUZZ_CHECK(roomy_->Reset() == expected);
        break;
      }
      case 4:
        ZEL5_FUZZ_CHECK(short_->Stop() == S_OK);
        ZEL5_FUZZ_CHECK(roomy_->Stop() == S_OK);
        ready_ = false;
        break;
      default:
        Inspect();
        break;
    }
  }

 private:
  void Init() {
    const WAVEFORMATEX input = PickFormat(data_);
    const WAVEFORMATEX output = PickFormat(data_);
    const auto inputBytes = data_.ConsumeIntegral<std::uint32_t>();
    std::uint32_t reported = 0xDEADBEEF;
    const std::int32_t result = short_->Init(&input, inputBytes, &output, &reported);
    std::uint32_t reportedAgain = 0;
    ZEL5_FUZZ_CHECK(roomy_->Init(&input, inputBytes, &output, &reportedAgain) == result);
    if (Ordinary(input, output)) {
      ZEL5_FUZZ_CHECK(result == S_OK);
    }
    if (result != S_OK) {
      // A refused format leaves the converter as it was.
      ZEL5_FUZZ_CHECK(reported == 0xDEADBEEF);
      return;
    }
    ZEL5_FUZZ_CHECK(input.nSamplesPerSec != 0 && output.nSamplesPerSec != 0);
    ZEL5_FUZZ_CHECK(FrameBytes(input) != 0 && Convertible(output));
    ZEL5_FUZZ_CHECK(reported == reportedAgain && reported % FrameBytes(output) == 0);
    ready_ = true;
    input_ = input;
    output_ = output;
    inputFrames_ = inputBytes / FrameBytes(input);
    reported_ = reported;
  }

  std::vector<double> Samples(std::uint32_t count) {
    std::vector<double> samples(count);
    for (double& sample : samples) {
      sample = PickSample(data_);
    }
    return samples;
  }

  void ConvertSamples() {
    const auto count = data_.ConsumeIntegralInRange<std::uint32_t>(0, kLargestBlock);
    // Exactly as long as the block says, so a read past it shows.
    std::vector<double> left = Samples(count);
    std::vector<double> right;
    if (data_.ConsumeBool()) {
      right = Samples(count);
    }
    const bool noLeft = data_.ConsumeIntegralInRange<int>(0, 15) == 0;
    const SampleBlock block{count, noLeft ? nullptr : left.data(),
                            right.empty() ? nullptr : right.data()};
    Compare(count, noLeft || count == 0,
            [&](FormatConverter& converter, std::uint8_t* output, std::uint32_t size,
                std::uint32_t* written) {
              return converter.ConvertSamples(block, output, size, written);
            });
  }

  void ConvertBytes() {
    const auto inputBytes = data_.ConsumeIntegralInRange<std::uint32_t>(0, 4 * kLargestBlock);
    std::vector<std::uint8_t> input = data_.ConsumeBytes<std::uint8_t>(inputBytes);
    const auto bytes = static_cast<std::uint32_t>(input.size());
    const bool refused = bytes == 0 || !Convertible(input_);
    const std::uint32_t frames = refused ? 0 : bytes / FrameBytes(input_);
    Compare(frames, refused,
            [&](FormatConverter& converter, std::uint8_t* output, std::uint32_t size,
                std::uint32_t* written) {
              return converter.ConvertBytes(input.data(), bytes, output, size, written);
            });
  }

  // Runs one conversion on both converters: the short one with the size the
  // input asks for (or no buffer at all), the roomy one with room for all.
  template <typename Convert>
  void Compare(std::uint32_t frames, bool refused, Convert convert) {
    const bool noOutput = data_.ConsumeIntegralInRange<int>(0, 15) == 0;
    const auto shortSize = data_.ConsumeIntegralInRange<std::uint32_t>(0, kLargestShort);
    std::vector<std::uint8_t> shortOutput(shortSize, kUntouched);
    const std::uint32_t frameBytes = ready_ ? FrameBytes(output_) : 1;
    // Never less room than the short buffer can have: the high-quality path
    // gives n x output / input frames, past any factor, and a block cut by
    // the roomy buffer must be cut at least as far in the short one.
    const auto roomySize = static_cast<std::uint32_t>(
        std::max<std::uint64_t>((frames * kLargestFactor + 1) * frameBytes, kLargestShort));
    std::vector<std::uint8_t> roomyOutput(roomySize, kUntouched);

    std::uint32_t shortWritten = 0xDEADBEEF;
    std::uint32_t roomyWritten = 0xDEADBEEF;
    const std::int32_t shortResult =
        convert(*short_, noOutput ? nullptr : shortOutput.data(), shortSize, &shortWritten);
    const std::int32_t roomyResult = convert(*roomy_, roomyOutput.data(), roomySize, &roomyWritten);
    ZEL5_FUZZ_CHECK(shortResult == roomyResult);
    if (!ready_ || refused) {
      ZEL5_FUZZ_CHECK(shortResult == E_FAIL);
      return;
    }
    ZEL5_FUZZ_CHECK(shortResult == S_OK);
    ZEL5_FUZZ_CHECK(roomyWritten <= roomySize && roomyWritten % frameBytes == 0);
    // What Init reported holds the conversion of as much input as it was
    // told about.
    if (frames <= inputFrames_) {
      ZEL5_FUZZ_CHECK(roomyWritten <= reported_);
    }
    const std::uint32_t capacity = noOutput ? 0 : shortSize / frameBytes * frameBytes;
    ZEL5_FUZZ_CHECK(shortWritten == std::min(roomyWritten, capacity));
    if (shortWritten != 0) {
      ZEL5_FUZZ_CHECK(std::memcmp(shortOutput.data(), roomyOutput.data(), shortWritten) == 0);
    }
    if (!noOutput) {
      ZEL5_FUZZ_CHECK(std::all_of(shortOutput.begin() + shortWritten, shortOutput.end(),
                                  [](std::uint8_t byte) { return byte == kUntouched; }));
    }
  }

  void Inspect() {
    WAVEFORMATEX format{};
    const std::int32_t expected = ready_ ? S_OK : E_FAIL;
    ZEL5_FUZZ_CHECK(short_->GetInputFormat(&format) == expected);
    if (ready_) {
      ZEL5_FUZZ_CHECK(std::memcmp(&format, &input_, sizeof format) == 0);
    }
    ZEL5_FUZZ_CHECK(short_->GetOutputFormat(&format) == expected);
    if (ready_) {
      ZEL5_FUZZ_CHECK(std::memcmp(&format, &output_, sizeof format) == 0);
    }
    const auto outputFrames = data_.ConsumeIntegral<std::uint32_t>();
    const std::uint32_t inputSize = short_->GetInputSize(outputFrames);
    if (!ready_) {
      ZEL5_FUZZ_CHECK(inputSize == 0xFFFFFFFFu);
    } else {
      ZEL5_FUZZ_CHECK(inputSize < 0xFFFFFFFFu && inputSize % FrameBytes(input_) == 0);
    }
  }

  static ConverterOptions ChooseOptions(FuzzedDataProvider& data) {
    ConverterOptions options;
    options.quality = data.ConsumeBool() ? ConversionQuality::kHigh : ConversionQuality::kClassic;
    return options;
  }

  FuzzedDataProvider& data_;
  const ConverterOptions options_;
  FormatConverterPtr short_;
  FormatConverterPtr roomy_;
  const bool convertersOk_ = short_ != nullptr && roomy_ != nullptr;
  bool ready_ = false;
  WAVEFORMATEX input_{};
  WAVEFORMATEX output_{};
  std::uint32_t inputFrames_ = 0;
  std::uint32_t reported_ = 0;
};

}  // namespace
}  // namespace zel5::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  zel5::fuzz::Harness harness(data);
  if (!harness.Ready()) {
    return 0;
  }
  for (int step = 0; step < 64 && data.remaining_bytes() > 0; ++step) {
    harness.Step();
  }
  return 0;
}
