// The 80-byte header of a 16-bit PCM WAVE file as this library writes it.
// A plain RIFF file reserves a 28-byte JUNK chunk after "WAVE": it has the
// size of the ds64 chunk, so that a file growing past what 32-bit sizes can
// state becomes RF64 in place, by rewriting the header, without moving its
// data.
#pragma once

#include <array>
#include <cstdint>

#include "zel5/wave_format.h"

namespace zel5::wav {

inline constexpr std::uint32_t kHeaderBytes = 80;
// The most data a plain RIFF header can state: the RIFF size, 72 bytes
// more, stays below 0xFFFFFFFF, the value RF64 reserves.
inline constexpr std::uint64_t kPlainDataLimit = 0xFFFFFFFFu - 73;

using WavHeaderBytes = std::array<std::uint8_t, kHeaderBytes>;

// The header of a file holding dataBytes of audio: RIFF with a JUNK chunk,
// or RF64 with a ds64 chunk that holds the 64-bit sizes and the frame count
// and 0xFFFFFFFF in the 32-bit size fields.
WavHeaderBytes WavHeader(const WAVEFORMATEX& format, std::uint64_t dataBytes, bool rf64);

}  // namespace zel5::wav
