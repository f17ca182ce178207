#include "convert/format_converter.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "convert/band_limited_resampler.h"
#include "convert/high_quality_rate.h"
#include "convert/pcm_samples.h"
#include "convert/rate_correction.h"
#include "convert/resampler.h"
#include "convert/scratch_array.h"

namespace zel5 {
namespace {

std::uint32_t BytesPerFrame(const WAVEFORMATEX& format) {
  return static_cast<std::uint32_t>(format.nChannels) * format.wBitsPerSample / 8;
}

// At most this many stuffed samples per block: the filter kernel counts them
// in an int.
constexpr std::uint64_t kLargestStuffedBlock = std::numeric_limits<std::int32_t>::max();

class FormatConverterImpl final : public FormatConverter {
 public:
  explicit FormatConverterImpl(const ConverterOptions& options) : options_(options) {}

  std::int32_t Init(const WAVEFORMATEX* inputFormat, std::uint32_t inputBytes,
                    const WAVEFORMATEX* outputFormat, std::uint32_t* outputBytes) override;
  std::int32_t ConvertSamples(SampleBlock block, std::uint8_t* output, std::uint32_t outputSize,
                              std::uint32_t* written) override;
  std::int32_t ConvertBytes(const std::uint8_t* input, std::uint32_t inputBytes,
                            std::uint8_t* output, std::uint32_t outputSize,
                            std::uint32_t* written) override;
  std::int32_t Reset() override;
  std::int32_t Stop() override;
  std::int32_t Release() override;
  std::int32_t GetInputFormat(WAVEFORMATEX* format) override;
  std::int32_t GetOutputFormat(WAVEFORMATEX* format) override;
  std::uint32_t GetInputSize(std::uint32_t outputFrames) override;

  virtual ~FormatConverterImpl() = default;

 private:
  bool ratesDiffer() const { return input_.nSamplesPerSec != output_.nSamplesPerSec; }
  // True when a block of this many input frames can be stuffed and filtered,
  // or taken by the high-quality path.
  bool fitsOneBlock(std::uint32_t frames) const;
  // Rate change, channel mapping and PCM output of a block in doubles; its
  // arrays are only read.
  void Finish(SampleBlock block, std::uint8_t* output, std::uint32_t outputSize,
              std::uint32_t* written);
  // Channel mapping and PCM output of a block at the output rate; its arrays
  // are only read.
  void Write(SampleBlock block, std::uint8_t* output, std::uint32_t outputSize,
             std::uint32_t* written);
  // The high-quality rate change for the formats just taken where the
  // options ask for it and the ratio allows it, or none.
  void PrepareHighQuality();
  // The rate correction for the formats just taken, or none.
  void PrepareCorrection();
  // ConvertBytes at equal rates: through doubles a stretch at a time.
  void ConvertBytesDirect(const std::uint8_t* input, std::uint32_t frames, std::uint8_t* output,
                          std::uint32_t outputSize, std::uint32_t* written);

  const ConverterOptions options_;
  WAVEFORMATEX input_{};
  WAVEFORMATEX output_{};
  std::int32_t initialised_ = 0;
  Resampler resampler_;
  // In place of the resampler and its correction, for kHigh.
  std::unique_ptr<HighQualityRate> highQuality_;
  // After the resampler, when its factors miss the output rate.
  std::unique_ptr<BandLimitedResampler> correction_;
  // The converter's own arrays for a rate change, kept from block to block:
  // PCM read into doubles, the resampler's kept samples, and the samples
  // at the output rate from the correction or the high-quality path.
  std::vector<double> inputLeft_;
  std::vector<double> inputRight_;
  std::vector<double> keptLeft_;
  std::vector<double> keptRight_;
  std::vector<double> correctedLeft_;
  std::vector<double> correctedRight_;
};

// A format the conversions can divide by and run on to the end: a rate the
// factor search takes, whole bytes per frame, and (for the output) PCM that
// SamplesToPcm writes. The stuffed rate must fit the 32-bit rate field.
bool AcceptableFormats(const WAVEFORMATEX& input, const WAVEFORMATEX& output) {
  constexpr std::uint32_t kLargestRate = std::numeric_limits<std::int32_t>::max();
  if (input.nSamplesPerSec == 0 || output.nSamplesPerSec == 0 ||
      input.nSamplesPerSec > kLargestRate || output.nSamplesPerSec > kLargestRate) {
    return false;
  }
  if (BytesPerFrame(input) == 0 || !IsConvertiblePcm(output)) {
    return false;
  }
  const RateFactors factors = FindRateFactors(static_cast<std::int32_t>(output.nSamplesPerSec),
                                              static_cast<std::int32_t>(input.nSamplesPerSec));
  const std::uint64_t stuffedRate = static_cast<std::uint64_t>(factors.up) * input.nSamplesPerSec;
  return factors.up > 0 && factors.down > 0 &&
         stuffedRate <= std::numeric_limits<std::uint32_t>::max();
}

std::int32_t FormatConverterImpl::Init(const WAVEFORMATEX* inputFormat, std::uint32_t inputBytes,
                                       const WAVEFORMATEX* outputFormat,
                                       std::uint32_t* outputBytes) {
  if (inputFormat == nullptr || outputFormat == nullptr || outputBytes == nullptr ||
      !AcceptableFormats(*inputFormat, *outputFormat)) {
    return E_FAIL;
  }
  input_ = *inputFormat;
  output_ = *outputFormat;
  resampler_.FindRatio(static_cast<std::int32_t>(output_.nSamplesPerSec),
                       static_cast<std::int32_t>(input_.nSamplesPerSec));
  PrepareHighQuality();
  PrepareCorrection();
  std::uint64_t frames = inputBytes / BytesPerFrame(input_);
  if (highQuality_) {
    // A block of k frames gives at most floor(k x up / down) + 1.
    const std::uint64_t up = highQuality_->up();
    const std::uint64_t down = highQuality_->down();
    frames = frames / down * up + frames % down * up / down + 1;
  } else if (ratesDiffer()) {
    frames = frames * static_cast<std::uint64_t>(resampler_.upFactor()) /
                 static_cast<std::uint64_t>(resampler_.downFactor()) +
             1;
  }
  if (correction_) {
    // The resampler keeps at most that many frames a block, and a block of
    // k frames gives at most floor(k x up / down) + 1 corrected ones.
    const std::uint64_t up = correction_->up();
    const std::uint64_t down = correction_->down();
    frames = frames / down * up + frames % down * up / down + 1;
  }
  // Never more than the whole frames a 32-bit count can hold.
  const std::uint32_t outputFrameBytes = BytesPerFrame(output_);
  frames =
      std::min<std::uint64_t>(frames, std::numeric_limits<std::uint32_t>::max() / outputFrameBytes);
  *outputBytes = static_cast<std::uint32_t>(frames * outputFrameBytes);
  resampler_.SetFormat(&input_);
  initialised_ = 1;
  return S_OK;
}

void FormatConverterImpl::PrepareHighQuality() {
  highQuality_.reset();
  if (!ratesDiffer() || options_.quality != ConversionQuality::kHigh) {
    return;
  }
  auto highQuality = std::make_unique<HighQualityRate>();
  // A ratio whose coefficients would be too large keeps the classic
  // conversion rather than losing the stream.
  if (highQuality->Prepare(input_.nSamplesPerSec, output_.nSamplesPerSec,
                           input_.nChannels == 1 ? 1 : 2)) {
    highQuality_ = std::move(highQuality);
  }
}

void FormatConverterImpl::PrepareCorrection() {
  correction_.reset();
  if (!ratesDiffer() || !options_.rateCorrection || highQuality_) {
    return;
  }
  const RateFactors factors{resampler_.upFactor(), resampler_.downFactor()};
  const CorrectionRatio ratio =
      RateCorrectionRatio(input_.nSamplesPerSec, output_.nSamplesPerSec, factors);
  if (ratio.up == ratio.down) {
    return;
  }
  auto correction = std::make_unique<BandLimitedResampler>();
  // A ratio of terms too large to step exactly leaves the stream at the
  // factors' rate; no mix rate comes near that.
  if (correction->Prepare(
          ratio.up, ratio.down, input_.nChannels == 1 ? 1 : 2,
          CorrectionPassband(input_.nSamplesPerSec, output_.nSamplesPerSec, factors))) {
    correction_ = std::move(correction);
  }
}

bool FormatConverterImpl::fitsOneBlock(std::uint32_t frames) const {
  if (highQuality_) {
    return frames <= HighQualityRate::kLargestBlock;
  }
  return !ratesDiffer() ||
         static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(resampler_.upFactor()) <=
             kLargestStuffedBlock;
}

std::int32_t FormatConverterImpl::ConvertSamples(SampleBlock block, std::uint8_t* output,
                                                 std::uint32_t outputSize, std::uint32_t* written) {
  if (initialised_ == 0 || block.count == 0) {
    return E_FAIL;
  }
  if (block.left == nullptr || written == nullptr || !fitsOneBlock(block.count)) {
    return E_FAIL;
  }
  if (input_.nChannels == 1) {
    block.right = nullptr;
  } else if (block.right == nullptr) {
    // A caller that leaves out the right array of a multi-channel stream gets
    // its left channel twice rather than memory that was never written.
    block.right = block.left;
  }
  if (!ratesDiffer()) {
    Write(block, output, outputSize, written);
    return S_OK;
  }
  Finish(block, output, outputSize, written);
  return S_OK;
}

std::int32_t FormatConverterImpl::ConvertBytes(const std::uint8_t* input, std::uint32_t inputBytes,
                                               std::uint8_t* output, std::uint32_t outputSize,
                                               std::uint32_t* written) {
  if (initialised_ == 0 || inputBytes == 0) {
    return E_FAIL;
  }
  const std::uint32_t frames = IsConvertiblePcm(input_) ? inputBytes / BytesPerFrame(input_) : 0;
  if (input == nullptr || written == nullptr || !IsConvertiblePcm(input_) ||
      !fitsOneBlock(frames)) {
    return E_FAIL;
  }
  if (!ratesDiffer()) {
    ConvertBytesDirect(input, frames, output, outputSize, written);
    return S_OK;
  }
  const SampleBlock samples{frames, ScratchOf(inputLeft_, frames),
                            input_.nChannels != 1 ? ScratchOf(inputRight_, frames) : nullptr};
  PcmToSamples(input, input_, samples);
  Finish(samples, output, outputSize, written);
  return S_OK;
}

void FormatConverterImpl::Finish(SampleBlock block, std::uint8_t* output, std::uint32_t outputSize,
                                 std::uint32_t* written) {
  if (highQuality_) {
    // As the correction below: frames past the output buffer are neither
    // made nor held.
    const std::uint64_t room = output != nullptr ? outputSize / BytesPerFrame(output_) : 0;
    const std::uint64_t made = std::min(highQuality_->OutputCount(block.count), room);
    double* left = ScratchOf(correctedLeft_, made);
    double* right = block.right != nullptr ? ScratchOf(correctedRight_, made) : nullptr;
    const std::uint32_t count = highQuality_->Process(block, left, right, room);
    Write(SampleBlock{count, left, right}, output, outputSize, written);
    return;
  }
  const std::uint64_t kept = resampler_.KeptCount(block.count);
  double* left = ScratchOf(keptLeft_, kept);
  double* right = block.right != nullptr ? ScratchOf(keptRight_, kept) : nullptr;
  std::uint32_t count = resampler_.ResampleInto(block, left, right);
  if (correction_) {
    // Frames past the output buffer would be dropped: they are not made,
    // nor held, however far a block's rate goes up.
    const std::uint64_t room = output != nullptr ? outputSize / BytesPerFrame(output_) : 0;
    const std::uint64_t corrected = std::min(correction_->OutputCount(count), room);
    double* correctedLeft = ScratchOf(correctedLeft_, corrected);
    double* correctedRight = right != nullptr ? ScratchOf(correctedRight_, corrected) : nullptr;
    count =
        correction_->Process(SampleBlock{count, left, right}, correctedLeft, correctedRight, room);
    left = correctedLeft;
    right = correctedRight;
  }
  Write(SampleBlock{count, left, right}, output, outputSize, written);
}

void FormatConverterImpl::Write(SampleBlock block, std::uint8_t* output, std::uint32_t outputSize,
                                std::uint32_t* written) {
  const std::uint32_t frameBytes = BytesPerFrame(output_);
  const std::uint32_t capacity = output != nullptr ? outputSize / frameBytes : 0;
  block.count = std::min(block.count, capacity);
  if (input_.nChannels == 2 && output_.nChannels == 1) {
    ChannelMeanToPcm(block, output_, output);
  } else {
    if (input_.nChannels == 1 && output_.nChannels == 2) {
      block.right = block.left;
    }
    SamplesToPcm(block, output_, output);
  }
  *written = frameBytes * block.count;
}

void FormatConverterImpl::ConvertBytesDirect(const std::uint8_t* input, std::uint32_t frames,
                                             std::uint8_t* output, std::uint32_t outputSize,
                                             std::uint32_t* written) {
  // Frames past the output buffer would be dropped anyway.
  const std::uint32_t outputFrameBytes = BytesPerFrame(output_);
  frames = std::min(frames, output != nullptr ? outputSize / outputFrameBytes : 0);
  const std::uint32_t inputFrameBytes = BytesPerFrame(input_);
  // Small enough for the stack, large enough that the vector loops dominate.
  constexpr std::uint32_t kStretch = 256;
  double left[kStretch];
  double right[kStretch];
  for (std::uint32_t done = 0, n = 0; done < frames; done += n) {
    n = std::min(kStretch, frames - done);
    const SampleBlock stretch{n, left, input_.nChannels == 2 ? right : nullptr};
    PcmToSamples(input + done * inputFrameBytes, input_, stretch);
    std::uint32_t stretchWritten = 0;
    Write(stretch, output + done * outputFrameBytes, n * outputFrameBytes, &stretchWritten);
  }
  *written = frames * outputFrameBytes;
}

std::int32_t FormatConverterImpl::Reset() {
  if (initialised_ == 0) {
    return E_FAIL;
  }
  resampler_.SetFormat(&input_);
  if (highQuality_) {
    highQuality_->Reset();
  }
  if (correction_) {
    correction_->Reset();
  }
  return S_OK;
}

std::int32_t FormatConverterImpl::Stop() {
  initialised_ = 0;
  return S_OK;
}

std::int32_t FormatConverterImpl::Release() {
  delete this;
  return S_OK;
}

std::int32_t FormatConverterImpl::GetInputFormat(WAVEFORMATEX* format) {
  if (initialised_ == 0 || format == nullptr) {
    return E_FAIL;
  }
  *format = input_;
  return S_OK;
}

std::int32_t FormatConverterImpl::GetOutputFormat(WAVEFORMATEX* format) {
  if (initialised_ == 0 || format == nullptr) {
    return E_FAIL;
  }
  *format = output_;
  return S_OK;
}

std::uint32_t FormatConverterImpl::GetInputSize(std::uint32_t outputFrames) {
  if (initialised_ == 0) {
    return 0xFFFFFFFFu;
  }
  std::uint64_t frames = outputFrames;
  if (highQuality_) {
    frames = frames * highQuality_->down() / highQuality_->up();
  } else if (correction_) {
    frames = frames * correction_->down() / correction_->up();
  }
  if (ratesDiffer() && !highQuality_) {
    frames = frames * static_cast<std::uint64_t>(resampler_.downFactor()) /
             static_cast<std::uint64_t>(resampler_.upFactor());
  }
  const std::uint32_t frameBytes = BytesPerFrame(input_);
  frames = std::min<std::uint64_t>(frames, (0xFFFFFFFEu) / frameBytes);
  return static_cast<std::uint32_t>(frames * frameBytes);
}

}  // namespace

std::int32_t CreateFormatConverter(FormatConverter** converter) {
  *converter = new (std::nothrow) FormatConverterImpl(ConverterOptions{});
  return S_OK;
}

FormatConverterPtr MakeFormatConverter(const ConverterOptions& options) {
  return FormatConverterPtr(new (std::nothrow) FormatConverterImpl(options));
}

}  // namespace zel5
