/*
 * Tests the sample generators by pulling samples through Next and comparing them with worked
 * values. Take collects a fixed number of samples from any SignalGenerator. SignChanges counts
 * zero crossings to measure frequency, and EnergyCentroid locates a click in time. The tests check
 * sine phase and period, sweep coverage, seeded noise reproducibility and uniformity, chord
 * averaging, melody fades and phrase repetition, and click placement and shape.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "signals/chord_generator.h"
#include "signals/click_generator.h"
#include "signals/melody_generator.h"
#include "signals/noise_generator.h"
#include "signals/sine_generator.h"
#include "signals/sweep_generator.h"

namespace zel5::signals {
namespace {

// Calls Next count times in order, so the result is the first count samples the generator yields
// from its current state; a count of zero gives an empty vector.
std::vector<double> Take(SignalGenerator& generator, std::size_t count) {
  std::vector<double> samples(count);
  for (double& sample : samples) {
    sample = generator.Next();
  }
  return samples;
}

// Counts adjacent pairs in [from, to) whose signs differ, with zero counted as non-negative; 0, 1,
// 0, -1, 0 gives 2 (at 0→-1 and -1→0). When to is at most from + 1 the loop does not run and the
// result is 0; to must not exceed samples.size().
std::size_t SignChanges(const std::vector<double>& samples, std::size_t from, std::size_t to) {
  std::size_t changes = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    changes += (samples[i - 1] < 0.0) != (samples[i] < 0.0);
  }
  return changes;
}

TEST(SineGenerator, StartsAtZeroPhaseAndRepeatsEveryPeriod) {
  // 1000 Hz at 4000 Hz is four samples per period, so the phase advances by pi/2 per sample and
  // sin gives 0, 1, 0, -1 repeating.
  SineGenerator sine(1000.0, 4000.0);
  const std::vector<double> samples = Take(sine, 9);
  const std::array<double, 9> expected = {0, 1, 0, -1, 0, 1, 0, -1, 0};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_NEAR(samples[i], expected[i], 1e-12) << "sample " << i;
  }
}

TEST(SweepGenerator, PassesThroughEveryFrequencyFromStartToEnd) {
  // One second from 100 to 900 Hz averages 500 Hz: 1000 zero crossings, of
  // which the first half-second, averaging 300 Hz, holds 300.
  SweepGenerator sweep(100.0, 900.0, 48000.0, 48000);
  const std::vector<double> samples = Take(sweep, 48000);
  EXPECT_NEAR(static_cast<double>(SignChanges(samples, 0, 48000)), 1000.0, 2.0);
  EXPECT_NEAR(static_cast<double>(SignChanges(samples, 0, 24000)), 300.0, 2.0);
  // Exact equality: the sweep must begin at zero phase, not merely near it.
  EXPECT_EQ(samples[0], 0.0);
}

TEST(SweepGenerator, AtOneFrequencyIsThatSine) {
  // With equal start and end frequencies, every one of the 1000 samples must match SineGenerator
  // to 1e-12, which ties the sweep's phase accumulation to the sine's.
  SweepGenerator sweep(440.0, 440.0, 44100.0, 1000);
  SineGenerator sine(440.0, 44100.0);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NEAR(sweep.Next(), sine.Next(), 1e-12) << "sample " << i;
  }
}

TEST(NoiseGenerator, IsTheSameOnEveryMachineForASeed) {
  // The standard fixes the 10000th draw of a default-seeded mt19937_64.
  NoiseGenerator noise(5489);
  for (int i = 0; i < 9999; ++i) {
    noise.Next();
  }
  const double expected =
      2.0 * static_cast<double>(9981545732273789042ull >> 11) / 9007199254740992.0 - 1.0;
  EXPECT_EQ(noise.Next(), expected);
}

TEST(NoiseGenerator, IsUniformOverMinusOneToOne) {
  NoiseGenerator noise(1);
  const std::vector<double> samples = Take(noise, 200000);
  double sum = 0.0;
  double squares = 0.0;
  for (const double sample : samples) {
    ASSERT_GE(sample, -1.0);
    ASSERT_LT(sample, 1.0);
    sum += sample;
    squares += sample * sample;
  }
  EXPECT_NEAR(sum / samples.size(), 0.0, 0.01);
  // A uniform variable on [-1, 1) has mean 0 and mean square 1/3; over 200000 samples both must be
  // within 0.01.
  EXPECT_NEAR(squares / samples.size(), 1.0 / 3.0, 0.01);
  NoiseGenerator other(2);
  // A different seed must change at least one of the first four samples.
  EXPECT_NE(Take(other, 4), std::vector<double>(samples.begin(), samples.begin() + 4));
}

TEST(ChordGenerator, IsTheMeanOfItsTones) {
  const std::array<double, 3> tones = {1000.0, 2000.0, 3000.0};
  // At 12000 Hz the three tones advance by pi/6, pi/3 and pi/2 per sample.
  ChordGenerator chord(tones, 12000.0);
  const std::vector<double> samples = Take(chord, 12);
  // sin(k pi / 6 * n) for k = 1, 2, 3, at n = 1 and n = 3.
  EXPECT_NEAR(samples[1], (0.5 + std::sqrt(3.0) / 2.0 + 1.0) / 3.0, 1e-12);
  // At n = 3 the phases are pi/2, pi and 3pi/2, so the sines are 1, 0 and -1 and their mean is 0.
  EXPECT_NEAR(samples[3], (1.0 + 0.0 - 1.0) / 3.0, 1e-12);
  for (const double sample : samples) {
    EXPECT_LE(std::fabs(sample), 1.0);
  }
}

TEST(MelodyGenerator, FadesEveryNoteInAndOutAndRepeatsItsPhrase) {
  // 8 kHz: notes of 2000 or 4000 samples, fades of 80, a phrase of 32000.
  MelodyGenerator melody(8000.0);
  const std::vector<double> samples = Take(melody, 64000);
  double peak = 0.0;
  double largestStep = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_LE(std::fabs(samples[i]), 1.0) << "sample " << i;
    peak = std::max(peak, std::fabs(samples[i]));
    if (i > 0) {
      largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
    }
  }
  EXPECT_GT(peak, 0.99);
  // No jump larger than the steepest slope of its highest note, C5: no click.
  EXPECT_LT(largestStep, 6.283185307179586 * 523.26 / 8000.0);
  // These are note boundaries, 32000 being where the phrase restarts. Each note must start at
  // exactly 0, and the sample before it must be near 0. For start 0, start - (start > 0) stays 0,
  // so the index never underflows.
  for (const std::size_t start : {0u, 2000u, 4000u, 6000u, 10000u, 32000u}) {
    EXPECT_EQ(samples[start], 0.0) << "note starting at " << start;
    EXPECT_NEAR(samples[start - (start > 0)], 0.0, 1e-12) << "note ending at " << start;
  }
  // The second phrase must equal the first sample for sample.
  EXPECT_EQ(std::vector<double>(samples.begin(), samples.begin() + 32000),
            std::vector<double>(samples.begin() + 32000, samples.end()));
}

// Where a timing test expects a click: its energy centroid, in frames.
double EnergyCentroid(const std::vector<double>& samples, std::size_t from, std::size_t to) {
  // Weights each frame index by its squared sample and divides by total energy, giving a
  // fractional frame position. An all-silent window yields 0/0, which is NaN.
  double moment = 0.0;
  double energy = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    moment += static_cast<double>(i) * samples[i] * samples[i];
    energy += samples[i] * samples[i];
  }
  return moment / energy;
}

TEST(ClickGenerator, BurstsAtTheStartOfEverySecondCentredHalfItsLengthLater) {
  // Rates whose burst ends on a frame and rates whose centre falls between
  // two frames (22.05 frames in at 11025 Hz).
  for (const std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
    SCOPED_TRACE(rate);
    ClickGenerator click(rate);
    const std::vector<double> samples = Take(click, 3 * rate + rate / 2);
    // kSeconds * rate may be fractional. Rounding it up to burstEnd makes the frame holding the
    // burst's last part count as inside the burst.
    const double length = ClickGenerator::kSeconds * rate;
    const auto burstEnd = static_cast<std::size_t>(std::ceil(length));
    for (std::size_t second = 0; second < 4; ++second) {
      const std::size_t start = second * rate;
      // Only 3.5 seconds were taken, so the last window is clipped to samples.size().
      const std::size_t end = std::min<std::size_t>(start + rate, samples.size());
      // The centroid is fractional, so a burst centred between two frames must still land within
      // 1e-6 of half its length after the second's start.
      EXPECT_NEAR(EnergyCentroid(samples, start, end), start + length / 2.0, 1e-6)
          << "second " << second;
      for (std::size_t i = start; i < end; ++i) {
        const std::size_t inSecond = i - start;
        // Every second must repeat the first second's burst frame for frame and be silent from
        // burstEnd onward.
        ASSERT_EQ(samples[i], inSecond < burstEnd ? samples[inSecond] : 0.0) << "frame " << i;
      }
    }
  }
}

TEST(ClickGenerator, PeaksAtOneInItsCentreAndHasNoDirectCurrent) {
  // At 8000 Hz the centre is frame 16 of 32.
  ClickGenerator click(8000);
  const std::vector<double> samples = Take(click, 32);
  // The centre must reach exactly full scale.
  EXPECT_EQ(samples[16], 1.0);
  double sum = 0.0;
  double loudness = 0.0;
  for (const double sample : samples) {
    EXPECT_LE(std::fabs(sample), 1.0);
    sum += sample;
    loudness += std::fabs(sample);
  }
  // The sum over the total absolute value must be near zero: positive and negative areas balance,
  // so the click carries no offset.
  EXPECT_NEAR(sum / loudness, 0.0, 1e-12);
  // Like the other generators, the click starts at exactly zero.
  EXPECT_EQ(samples[0], 0.0);
}

}  // namespace
}  // namespace zel5::signals
