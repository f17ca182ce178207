// The band-limited resamplers' filter: a polyphase Kaiser-windowed sinc,
// flat within 0.01 dB up to a passband end, down by the window's design
// attenuation (115 dB, at least 110 dB measured) from a stopband start,
// both in shares of the lower rate (0.45 and 0.5 for the full band). Takes
// a ratio and the band; gives the filter's length and its rows of
// coefficients, one per phase or per step of a finer grid. Computes from sinc_design.h
// alone, so every system gives the same bits. Allocates nothing; any thread.
#pragma once

#include <cstdint>

namespace zel5 {

// Where the stopband starts for a signal that fills its band: half the
// lower rate, so nothing aliases.
inline constexpr double kHalfTheLowerRate = 0.5;

struct PolyphaseBand {
  // In shares of the lower rate, 0 < passbandEnd < stopbandStart; a
  // stopband past 0.5 suits a signal known to hold nothing between 0.5 and
  // it.
  double passbandEnd;
  double stopbandStart = kHalfTheLowerRate;
  // What the Kaiser window is designed for: a margin over the 110 dB
  // promised.
  double attenuationDb = 115.0;
};

struct PolyphaseDesign {
  // The ratio output/input = up/down in lowest terms.
  std::uint64_t up = 0;
  std::uint64_t down = 1;
  // Taps on each side of an output's instant, in input frames: the delay.
  std::uint32_t halfWidth = 0;
  PolyphaseBand band{0.0};

  // Taps of one row: 2 * halfWidth + 1.
  std::uint32_t taps() const { return 2 * halfWidth + 1; }
};

// The largest term of a reduced ratio: positions stay within 64 bits.
inline constexpr std::uint64_t kLargestPolyphaseTerm = 0x7FFFFFFF;

// More coefficients than these is a ratio no stream needs: an input
// thousands of times faster than the output.
inline constexpr std::uint64_t kLargestPolyphaseTable = std::uint64_t{1} << 18;

// The steps per input frame of the grid whose rows a ratio with many phases
// interpolates between. Linear interpolation between rows errs by about
// (pi f / steps)^2 / 2 at frequency f in cycles per input frame: 512 steps
// keep it below -114 dB up to the full band's end. A lower output rate
// narrows the band and needs proportionally fewer, at least 16.
std::uint64_t FineGridSteps(const PolyphaseDesign& design);

// The design for up/down (reduced here), or false for a zero term, a term
// over kLargestPolyphaseTerm after reduction, or a half width over
// largestHalfWidth.
bool DesignPolyphase(std::uint64_t up, std::uint64_t down, const PolyphaseBand& band,
                     std::uint64_t largestHalfWidth, PolyphaseDesign* design);

// Writes rowCount rows of rowLength (at least taps() + 1) coefficients:
// row r is the phase r / steps of an input frame, its tap j meeting input
// frame i - 2 * halfWidth + j when i is the output's newest frame; taps
// past taps() are zero.
void DesignRows(const PolyphaseDesign& design, std::uint64_t steps, std::uint64_t rowCount,
                std::uint32_t rowLength, double* rows);

}  // namespace zel5
