#include "convert/pcm_samples.h"

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zel5 {
namespace {

constexpr double kFrom8Bit = 1.0 / 127.0;
constexpr double kFrom16Bit = 1.0 / 32767.0;

template <unsigned Bits>
constexpr double kFullScale = Bits == 8 ? 127.0 : 32767.0;

template <unsigned Bits>
double ReadSample(const std::uint8_t* pcm) {
  if constexpr (Bits == 8) {
    return static_cast<double>(static_cast<std::int8_t>(pcm[0])) * kFrom8Bit;
  } else {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pcm[0]) |
                                                 static_cast<std::uint16_t>(pcm[1] << 8));
    return static_cast<double>(value) * kFrom16Bit;
  }
}

// Clip, scale, truncate toward zero. A NaN (a faulty host buffer or a filter
// designed at an absurd rate) is silence: converting it to an integer is not
// defined.
template <unsigned Bits>
void WriteSample(double sample, std::uint8_t* pcm) {
  if (!(sample == sample)) {
    sample = 0.0;
  } else if (sample < -1.0) {
    sample = -1.0;
  } else if (sample > 1.0) {
    sample = 1.0;
  }
  if constexpr (Bits == 8) {
    pcm[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(sample * kFullScale<8>));
  } else {
    const auto value =
        static_cast<std::uint16_t>(static_cast<std::int16_t>(sample * kFullScale<16>));
    pcm[0] = static_cast<std::uint8_t>(value & 0xFF);
    pcm[1] = static_cast<std::uint8_t>(value >> 8);
  }
}

// Where the samples of one output channel come from: one channel as it is, or
// the mean of two, both with the same arithmetic per sample in either form.
struct OneChannel {
  const double* samples;
  double At(std::size_t i) const { return samples[i]; }
#ifdef __SSE2__
  __m128d Pair(std::size_t i) const {
    return _mm_loadu_pd(samples + i);
  }
#endif
};

struct MeanOfTwo {
  const double* left;
  const double* right;
  double At(std::size_t i) const { return (right[i] + left[i]) * 0.5; }
#ifdef __SSE2__
  __m128d Pair(std::size_t i) const {
    return _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(right + i), _mm_loadu_pd(left + i)),
                      _mm_set1_pd(0.5));
  }
#endif
};

#ifdef __SSE2__
// WriteSample's clipping, scaling and truncation of two samples at once: two
// 32-bit integers in the low half. Max and min hand a NaN on (it is their
// second operand), and its truncation gives the integer 0x80000000, which no
// number in [-1, 1] scaled gives and which the packing turns into the lowest
// sample value; PackedSilence makes that value 0.
template <unsigned Bits>
__m128i TruncatedPair(__m128d pair) {
  const __m128d clipped = _mm_min_pd(_mm_set1_pd(1.0), _mm_max_pd(_mm_set1_pd(-1.0), pair));
  return _mm_cvttpd_epi32(_mm_mul_pd(clipped, _mm_set1_pd(kFullScale<Bits>)));
}

// Packed samples with the lowest value, which only a NaN gives, set to 0.
template <unsigned Bits>
__m128i PackedSilence(__m128i packed) {
  const __m128i lowest = Bits == 8 ? _mm_set1_epi8(-128) : _mm_set1_epi16(-32768);
  const __m128i nan = Bits == 8 ? _mm_cmpeq_epi8(packed, lowest) : _mm_cmpeq_epi16(packed, lowest);
  return _mm_andnot_si128(nan, packed);
}

// Four output samples in order, as 32-bit integers, from one channel ...
template <unsigned Bits, class Source>
struct MonoQuads {
  Source source;
  __m128i operator()(std::size_t quad) const {
    const std::size_t i = quad * 4;
    return _mm_unpacklo_epi64(TruncatedPair<Bits>(source.Pair(i)),
                              TruncatedPair<Bits>(source.Pair(i + 2)));
  }
};

// ... or two frames of two channels, interleaved.
template <unsigned Bits>
struct StereoQuads {
  OneChannel left;
  OneChannel right;
  __m128i operator()(std::size_t quad) const {
    const std::size_t i = quad * 2;
    return _mm_unpacklo_epi32(TruncatedPair<Bits>(left.Pair(i)),
                              TruncatedPair<Bits>(right.Pair(i)));
  }
};

// Packs the quads into 16 bytes at a time; the numbers are within the sample
// range, so the saturating packs change none. Returns the samples written: a
// multiple of 8, so whole frames of either channel count.
template <unsigned Bits, class Quads>
std::size_t WriteQuads(const Quads& quads, std::size_t samples, std::uint8_t* pcm) {
  constexpr std::size_t kPerStore = Bits == 8 ? 16 : 8;
  std::size_t done = 0;
  for (std::size_t q = 0; samples - done >= kPerStore; done += kPerStore, q += kPerStore / 4) {
    __m128i packed = _mm_packs_epi32(quads(q), quads(q + 1));
    if constexpr (Bits == 8) {
      packed = _mm_packs_epi16(packed, _mm_packs_epi32(quads(q + 2), quads(q + 3)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + done * (Bits / 8)),
                     PackedSilence<Bits>(packed));
  }
  return done;
}

// Eight 16-bit samples to doubles, in order or split into two channels.
void StoreMono(__m128i samples, double* left, __m128d scale) {
  const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
  const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16);
  _mm_storeu_pd(left, _mm_mul_pd(_mm_cvtepi32_pd(low), scale));
  _mm_storeu_pd(left + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xEE)), scale));
  _mm_storeu_pd(left + 4, _mm_mul_pd(_mm_cvtepi32_pd(high), scale));
  _mm_storeu_pd(left + 6, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0xEE)), scale));
}

void StoreStereo(__m128i frames, double* left, double* right, __m128d scale) {
  const __m128i l = _mm_srai_epi32(_mm_slli_epi32(frames, 16), 16);
  const __m128i r = _mm_srai_epi32(frames, 16);
  _mm_storeu_pd(left, _mm_mul_pd(_mm_cvtepi32_pd(l), scale));
  _mm_storeu_pd(left + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(l, 0xEE)), scale));
  _mm_storeu_pd(right, _mm_mul_pd(_mm_cvtepi32_pd(r), scale));
  _mm_storeu_pd(right + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(r, 0xEE)), scale));
}

// Eight samples read: 16 bytes at 16 bits, 8 bytes widened at 8 bits.
template <unsigned Bits>
__m128i LoadEight(const std::uint8_t* pcm) {
  if constexpr (Bits == 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pcm));
    return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm));
  }
}
#endif

template <unsigned Bits, class Source>
void WriteMono(Source source, std::uint32_t count, std::uint8_t* pcm) {
  std::size_t i = 0;
#ifdef __SSE2__
  i = WriteQuads<Bits>(MonoQuads<Bits, Source>{source}, count, pcm);
#endif
  for (; i < count; ++i) {
    WriteSample<Bits>(source.At(i), pcm + i * (Bits / 8));
  }
}

template <unsigned Bits>
void WriteStereo(OneChannel left, OneChannel right, std::uint32_t count, std::uint8_t* pcm) {
  std::size_t i = 0;
#ifdef __SSE2__
  i = WriteQuads<Bits>(StereoQuads<Bits>{left, right}, std::size_t{count} * 2, pcm) / 2;
#endif
  for (; i < count; ++i) {
    WriteSample<Bits>(left.At(i), pcm + i * 2 * (Bits / 8));
    WriteSample<Bits>(right.At(i), pcm + (i * 2 + 1) * (Bits / 8));
  }
}

template <unsigned Bits>
void ReadMono(const std::uint8_t* pcm, std::uint32_t count, double* left) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128d scale = _mm_set1_pd(Bits == 8 ? kFrom8Bit : kFrom16Bit);
  for (; count - i >= 8; i += 8) {
    StoreMono(LoadEight<Bits>(pcm + i * (Bits / 8)), left + i, scale);
  }
#endif
  for (; i < count; ++i) {
    left[i] = ReadSample<Bits>(pcm + i * (Bits / 8));
  }
}

template <unsigned Bits>
void ReadStereo(const std::uint8_t* pcm, std::uint32_t count, double* left, double* right) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128d scale = _mm_set1_pd(Bits == 8 ? kFrom8Bit : kFrom16Bit);
  for (; count - i >= 4; i += 4) {
    StoreStereo(LoadEight<Bits>(pcm + i * 2 * (Bits / 8)), left + i, right + i, scale);
  }
#endif
  for (; i < count; ++i) {
    left[i] = ReadSample<Bits>(pcm + i * 2 * (Bits / 8));
    right[i] = ReadSample<Bits>(pcm + (i * 2 + 1) * (Bits / 8));
  }
}

}  // namespace

bool IsConvertiblePcm(const WAVEFORMATEX& format) {
  return (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
         (format.nChannels == 1 || format.nChannels == 2);
}

void PcmToSamples(const std::uint8_t* pcm, const WAVEFORMATEX& format, SampleBlock block) {
  if (!IsConvertiblePcm(format)) {
    return;
  }
  const bool eightBit = format.wBitsPerSample == 8;
  if (format.nChannels == 2) {
    (eightBit ? ReadStereo<8> : ReadStereo<16>)(pcm, block.count, block.left, block.right);
  } else {
    (eightBit ? ReadMono<8> : ReadMono<16>)(pcm, block.count, block.left);
  }
}

void SamplesToPcm(SampleBlock block, const WAVEFORMATEX& format, std::uint8_t* pcm) {
  if (!IsConvertiblePcm(format)) {
    return;
  }
  const bool eightBit = format.wBitsPerSample == 8;
  const OneChannel left{block.left};
  if (format.nChannels == 2) {
    (eightBit ? WriteStereo<8> : WriteStereo<16>)(left, OneChannel{block.right}, block.count, pcm);
  } else {
    (eightBit ? WriteMono<8, OneChannel> : WriteMono<16, OneChannel>)(left, block.count, pcm);
  }
}

void ChannelMeanToPcm(SampleBlock block, const WAVEFORMATEX& format, std::uint8_t* pcm) {
  if (!IsConvertiblePcm(format)) {
    return;
  }
  const MeanOfTwo mean{block.left, block.right};
  (format.wBitsPerSample == 8 ? WriteMono<8, MeanOfTwo>
                              : WriteMono<16, MeanOfTwo>)(mean, block.count, pcm);
}

}  // namespace zel5
