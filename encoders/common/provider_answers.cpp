#include "provider_answers.h"

namespace zel5::encoders {

bool IsMixFormat(const WAVEFORMATEX& format) {
  return format.wFormatTag == ZEL5_WAVE_FORMAT_PCM && format.wBitsPerSample == 16 &&
         (format.nChannels == 1 || format.nChannels == 2) && format.nSamplesPerSec != 0 &&
         format.nBlockAlign == format.nChannels * 2 &&
         format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

}  // namespace zel5::encoders
