#include "wav_header.h"

#include <cstring>

namespace zel5::wav {
namespace {

constexpr std::uint32_t kReservedChunkBytes = 28;
constexpr std::uint32_t kNoSize = 0xFFFFFFFFu;

void Put(std::uint8_t* place, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    place[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

WavHeaderBytes WavHeader(const WAVEFORMATEX& format, std::uint64_t dataBytes, bool rf64) {
  // Everything after the RIFF size field: the rest of the header and the data.
  const std::uint64_t riffBytes = kHeaderBytes - 8 + dataBytes;
  WavHeaderBytes header{};
  std::uint8_t* h = header.data();
  std::memcpy(h, rf64 ? "RF64" : "RIFF", 4);
  Put(h + 4, rf64 ? kNoSize : riffBytes, 4);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, rf64 ? "ds64" : "JUNK", 4);
  Put(h + 16, kReservedChunkBytes, 4);
  if (rf64) {
    Put(h + 20, riffBytes, 8);
    Put(h + 28, dataBytes, 8);
    Put(h + 36, dataBytes / format.nBlockAlign, 8);
    // h + 44: no table of other chunk sizes.
  }
  std::memcpy(h + 48, "fmt ", 4);
  Put(h + 52, 16, 4);
  Put(h + 56, format.wFormatTag, 2);
  Put(h + 58, format.nChannels, 2);
  Put(h + 60, format.nSamplesPerSec, 4);
  Put(h + 64, format.nAvgBytesPerSec, 4);
  Put(h + 68, format.nBlockAlign, 2);
  Put(h + 70, format.wBitsPerSample, 2);
  std::memcpy(h + 72, "data", 4);
  Put(h + 76, rf64 ? kNoSize : dataBytes, 4);
  return header;
}

}  // namespace zel5::wav
