/*
 * Tests for StreamMixer. Each test fills FakeHostStream blocks, hands them over with
 * AddStreamData, then pulls mixed 16-bit blocks with Take or MixAhead. The expected output is
 * usually built by running the same converter (Converted) on the same input, so the mixer must
 * match it sample for sample. The cases cover how the mix format is chosen, the one-second cap on
 * each take, which ring sets the amount mixed and where a late ring's audio lands, how rings
 * outlive closed streams, the counters, saturating sums, refused formats, oversized rates and
 * mixing ahead.
 */
#include "mixer/stream_mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mixer_test_support.h"
#include "support/fake_host_stream.h"

namespace zel5::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Everything the mixer gives until it has no more.
std::vector<std::int16_t> TakeAll(StreamMixer& mixer) {
  // Each Take hands over the next mixed block, so the loop collects blocks until an empty one
  // shows that nothing unread is left.
  std::vector<std::int16_t> all;
  for (std::vector<std::int16_t> block = Take(mixer); !block.empty(); block = Take(mixer)) {
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

// SetBlock must come first, because AddStreamData reads whatever block the stream currently holds.
void Feed(StreamMixer& mixer, FakeHostStream& stream, const Signal& block) {
  SetBlock(stream, block);
  mixer.AddStreamData(stream);
}

// Scales both channels alike; a factor of 0.0 turns a block into silence of the same length.
Signal Scaled(Signal signal, double factor) {
  for (double& x : signal.left) {
    x *= factor;
  }
  for (double& x : signal.right) {
    x *= factor;
  }
  return signal;
}

// Counts are int16 samples, not frames: in 16-bit stereo, 1500 samples are 750 frames or 3000
// bytes.
std::vector<std::int16_t> Part(const std::vector<std::int16_t>& samples, std::size_t from,
                               std::size_t count) {
  return {samples.begin() + static_cast<std::ptrdiff_t>(from),
          samples.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Adds plainly and only narrows the result, so it matches the mixer's saturating sum only while no
// sum clips, as TwoStreams ensures; the length follows a.
std::vector<std::int16_t> Summed(const std::vector<std::int16_t>& a,
                                 const std::vector<std::int16_t>& b) {
  std::vector<std::int16_t> sum(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum[i] = static_cast<std::int16_t>(a[i] + b[i]);
  }
  return sum;
}

// Concatenates b after a, for blocks where part of the output is one stream alone and part is a
// sum.
std::vector<std::int16_t> Joined(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fields come out in the same order as FormatCase::fields, so a whole WAVEFORMATEX is compared in
// one matcher.
std::vector<std::uint32_t> Fields(const WAVEFORMATEX& f) {
  return {f.wFormatTag,  f.nChannels,      f.nSamplesPerSec, f.nAvgBytesPerSec,
          f.nBlockAlign, f.wBitsPerSample, f.cbSize};
}

// The reference format used when 44100 Hz stereo audio is converted into a 44100 Hz stereo mix.
const WAVEFORMATEX kStereo44100 = Pcm(44100, 2);

// A 44100 Hz stereo mixer with two 44100 Hz stereo streams whose sums never
// clip.
class TwoStreams : public ::testing::Test {
 protected:
  // source_ must be declared before mixer_, because members are built in declaration order and
  // mixer_ is built from source_.
  FakeHostStream source_{100, 44100, 2};
  StreamMixer mixer_{source_};
  FakeHostStream first_{1, 44100, 2};
  FakeHostStream second_{2, 44100, 2};
  // 2000 stereo frames, which are 4000 samples or 8000 bytes.
  Signal loud_ = StereoTones(2000, 44100);
  // 750 frames at 0.3 of full level, which are 1500 samples or 3000 bytes; its sum with loud_
  // stays in range.
  Signal quiet_ = Scaled(StereoTones(750, 44100), 0.3);
  // The same format in and out, so these are the exact samples a lone stream contributes to the
  // mix.
  std::vector<std::int16_t> loudConverted_ = Converted(kStereo44100, kStereo44100, {loud_});
  std::vector<std::int16_t> quietConverted_ = Converted(kStereo44100, kStereo44100, {quiet_});
};

struct FormatCase {
  const char* name;
  std::uint32_t rate;
  std::int32_t channels;
  std::int32_t bits;
  std::vector<std::uint32_t> fields;  // tag, channels, rate, bytes/s, align, bits, extra
};

class MixFormat : public ::testing::TestWithParam<FormatCase> {};

// The mix is always 16 bit. One channel stays mono, and any other count, including 0, 6 or -1,
// becomes stereo. Bytes per second are rate times channels times 2, for example 22050 × 2 × 2 =
// 88200. Building a mixer from a source does not count that source as a stream.
TEST_P(MixFormat, FollowsTheFirstStreamIn16BitMonoOrStereo) {
  const FormatCase& c = GetParam();
  FakeHostStream source(1, c.rate, c.channels, c.bits);
  StreamMixer mixer(source);
  EXPECT_THAT(Fields(mixer.GetMixFormat()), ElementsAreArray(c.fields));
  EXPECT_EQ(mixer.StreamCount(), 0u);
}

// NoRate shows that a zero rate is carried over as is, giving 0 bytes per second.
INSTANTIATE_TEST_SUITE_P(
    Streams, MixFormat,
    ::testing::Values(FormatCase{"Stereo44100", 44100, 2, 16, {1, 2, 44100, 176400, 4, 16, 0}},
                      FormatCase{"Mono8000EightBit", 8000, 1, 8, {1, 1, 8000, 16000, 2, 16, 0}},
                      FormatCase{"NoChannels", 22050, 0, 16, {1, 2, 22050, 88200, 4, 16, 0}},
                      FormatCase{"SixChannels", 48000, 6, 24, {1, 2, 48000, 192000, 4, 16, 0}},
                      FormatCase{
                          "NegativeChannels", 32000, -1, 16, {1, 2, 32000, 128000, 4, 16, 0}},
                      FormatCase{"NoRate", 0, 1, 16, {1, 1, 0, 0, 2, 16, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OneSecondCase {
  const char* name;
  std::uint32_t rate;
  std::uint16_t channels;
  std::uint32_t oneSecond;  // bytes
};

class OneSecondAtMost : public ::testing::TestWithParam<OneSecondCase> {};

// The signal lasts 1.5 seconds (rate × 3 / 2 frames). The first Take stops at one second, for
// example 16000 bytes or 8000 samples at 8000 Hz mono. The second Take returns the remaining half
// second, and the third returns nothing.
TEST_P(OneSecondAtMost, IsMixedAtOnceAndTheRestStaysUnread) {
  const OneSecondCase& c = GetParam();
  const WAVEFORMATEX format = Pcm(c.rate, c.channels);
  FakeHostStream stream(1, c.rate, c.channels);
  StreamMixer mixer(stream);
  const Signal signal = StereoTones(c.rate * 3 / 2, c.rate);
  const Signal source = c.channels == 1 ? Signal{signal.left, {}} : signal;
  Feed(mixer, stream, source);
  const std::vector<std::int16_t> converted =
      Converted(format, format, Blocks(source, {c.rate, c.rate / 2}));
  const std::vector<std::int16_t> first = Take(mixer);
  // Samples are two bytes each, hence the factor of 2 against a count given in bytes.
  EXPECT_EQ(first.size() * 2, c.oneSecond);
  EXPECT_THAT(first, ElementsAreArray(Part(converted, 0, c.oneSecond / 2)));
  EXPECT_THAT(Take(mixer), ElementsAreArray(Part(converted, c.oneSecond / 2,
                                                 converted.size() - c.oneSecond / 2)));
  EXPECT_THAT(Take(mixer), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, OneSecondAtMost,
                         ::testing::Values(OneSecondCase{"Stereo44100", 44100, 2, 176400},
                                           OneSecondCase{"Mono8000", 8000, 1, 16000}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no stream, and then with a stream that is counted but gave no audio, Take returns nothing.
TEST(Mix, GivesNoBlockWithoutStreamsOrWithoutUnreadAudio) {
  FakeHostStream stream(1, 44100, 2);
  StreamMixer mixer(stream);
  EXPECT_THAT(Take(mixer), IsEmpty());
  stream.SetBlock({});
  mixer.AddStreamData(stream);
  EXPECT_EQ(mixer.StreamCount(), 1u);
  EXPECT_THAT(Take(mixer), IsEmpty());
}

// Streams whose rings are still on order count as open, and a mixer that
// ends meanwhile neither waits for every order nor leaves one behind (the
// sanitizer builds see leaks and races).
TEST(Mix, EndsWhileRingsAreOnOrder) {
  // Each of the eight streams gets 441 frames, 10 ms at 44100 Hz.
  FakeHostStream source(100, 48000, 2);
  auto mixer = std::make_unique<StreamMixer>(source);
  std::vector<std::unique_ptr<FakeHostStream>> streams;
  for (std::uint32_t id = 1; id <= 8; ++id) {
    streams.push_back(std::make_unique<FakeHostStream>(id, 44100, 2));
    Feed(*mixer, *streams.back(), StereoTones(441, 44100));
  }
  EXPECT_EQ(mixer->StreamCount(), 8u);
  // Destroys the mixer explicitly while the source and all eight streams still exist.
  mixer.reset();
}

// The second stream is registered with an empty block. The first Take is loud_ alone, and later
// the second stream's audio comes out alone in the following Take.
TEST_F(TwoStreams, AStreamWithoutAudioIsSilentAndKeepsItsPlace) {
  Feed(mixer_, first_, loud_);
  Feed(mixer_, second_, Signal{});
  EXPECT_THAT(Take(mixer_), ElementsAreArray(loudConverted_));  // 8000 bytes
  Feed(mixer_, second_, quiet_);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(quietConverted_));
}

// The mixer's first ring starts the timeline, whether or not a mix came
// before a second ring: the second came later, so its audio ends where the
// first's does, and the first ring's amount is mixed.
TEST_F(TwoStreams, TheFirstRingSetsTheAmountAndASecondEndsWhereTheBlockEnds) {
  // The first ring has 4000 unread samples and sets the amount. The second ring's 1500 samples end
  // where the block ends, so they start at 4000 − 1500 = 2500.
  Feed(mixer_, first_, loud_);    // 8000 bytes
  Feed(mixer_, second_, quiet_);  // 3000 bytes
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Joined(Part(loudConverted_, 0, 2500),
                                      Summed(Part(loudConverted_, 2500, 1500), quietConverted_))));
  EXPECT_THAT(Take(mixer_), IsEmpty());
}

// The first ring's 1500 samples set the amount, so only 1500 of the second ring's 4000 are mixed;
// the other 2500 come in the next Take.
TEST_F(TwoStreams, ASecondRingHoldingMoreThanTheFirstKeepsTheRest) {
  Feed(mixer_, first_, quiet_);  // 3000 bytes
  Feed(mixer_, second_, loud_);  // 8000 bytes
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Summed(Part(loudConverted_, 0, 1500), quietConverted_)));
  EXPECT_THAT(Take(mixer_), ElementsAreArray(Part(loudConverted_, 1500, 2500)));
  EXPECT_THAT(Take(mixer_), IsEmpty());
}

// A stream that joins after a mix came late in the interval: it must not
// make the others keep the rest, or every join would add to their lag until
// their rings overrun.
TEST_F(TwoStreams, AStreamThatJoinsAfterAMixEndsWhereTheBlockEndsAndSetsNoAmount) {
  // The first Take empties the first ring, so the second stream only joins after a mix.
  Feed(mixer_, first_, loud_);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(loudConverted_));
  Feed(mixer_, first_, loud_);    // 8000 bytes
  Feed(mixer_, second_, quiet_);  // 3000 bytes, new
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Joined(Part(loudConverted_, 0, 2500),
                                      Summed(Part(loudConverted_, 2500, 1500), quietConverted_))));
  EXPECT_THAT(Take(mixer_), IsEmpty());
  // Both rings are now established: with 4000 and 1500 unread samples, only 1500 are mixed.
  Feed(mixer_, first_, loud_);
  Feed(mixer_, second_, quiet_);
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Summed(Part(loudConverted_, 0, 1500), quietConverted_)))
      << "once mixed, the second stream sets the amount like any other";
}

// The closed ring's 1500 samples go at the start of the block, summed with loud_. The open ring's
// 4000 samples still decide the length, and the closed ring is freed once it is empty.
TEST_F(TwoStreams, AClosedStreamsLastAudioStartsTheBlockAndSetsNoAmount) {
  Feed(mixer_, first_, loud_);
  Feed(mixer_, second_, Signal{});
  EXPECT_THAT(Take(mixer_), ElementsAreArray(loudConverted_));
  Feed(mixer_, first_, loud_);
  Feed(mixer_, second_, quiet_);
  mixer_.RemoveStream(second_);
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Joined(Summed(Part(loudConverted_, 0, 1500), quietConverted_),
                                      Part(loudConverted_, 1500, 2500))));
  EXPECT_EQ(mixer_.RingCount(), 1u);
}

TEST_F(TwoStreams, AClosedStreamIsStillMixedUntilItsRingIsEmpty) {
  // The second stream's ring comes first and sets the amount.
  Feed(mixer_, second_, quiet_);
  Feed(mixer_, first_, loud_);
  // Removal stops counting the stream at once, but its ring stays while it holds unread audio.
  mixer_.RemoveStream(first_);
  EXPECT_EQ(mixer_.StreamCount(), 1u);
  EXPECT_EQ(mixer_.RingCount(), 2u);
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Summed(Part(loudConverted_, 0, 1500), quietConverted_)));
  EXPECT_EQ(mixer_.RingCount(), 2u);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(Part(loudConverted_, 1500, 2500)));
  EXPECT_EQ(mixer_.RingCount(), 1u);
  EXPECT_EQ(mixer_.StreamCount(), 1u);
}

// The removed stream no longer counts, yet its 4000 samples come out once, and then its ring is
// gone.
TEST_F(TwoStreams, RemovingTheOnlyStreamLeavesNoneWhileItsAudioIsMixedOnce) {
  Feed(mixer_, first_, loud_);
  mixer_.RemoveStream(first_);
  EXPECT_EQ(mixer_.StreamCount(), 0u);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(loudConverted_));
  EXPECT_EQ(mixer_.RingCount(), 0u);
  EXPECT_THAT(Take(mixer_), IsEmpty());
}

// The second stream's ring holds nothing unread, so RemoveStream frees it at once. The first ring
// goes as soon as it is removed after its audio was taken.
TEST_F(TwoStreams, AStreamWithNothingUnreadIsFreedAtOnce) {
  Feed(mixer_, first_, quiet_);
  Feed(mixer_, second_, Signal{});
  mixer_.RemoveStream(second_);
  EXPECT_EQ(mixer_.RingCount(), 1u);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(quietConverted_));
  mixer_.RemoveStream(first_);
  EXPECT_EQ(mixer_.RingCount(), 0u);
  EXPECT_EQ(mixer_.StreamCount(), 0u);
}

// 750 frames, which are 1500 samples, stay unread in the old ring. The reopened id gets a new
// ring, the two are summed over those 1500 samples, and the emptied old ring is then freed.
TEST_F(TwoStreams, AReusedIdGetsAFreshRingAndBothAreMixed) {
  Feed(mixer_, first_, Slice(loud_, 0, 750));
  mixer_.RemoveStream(first_);
  FakeHostStream reopened(first_.GetStreamId(), 44100, 2);
  Feed(mixer_, reopened, quiet_);
  EXPECT_EQ(mixer_.StreamCount(), 1u);
  EXPECT_EQ(mixer_.RingCount(), 2u);
  EXPECT_THAT(Take(mixer_),
              ElementsAreArray(Summed(Part(loudConverted_, 0, 1500), quietConverted_)));
  EXPECT_EQ(mixer_.RingCount(), 1u);
}

TEST_F(TwoStreams, OneIdInTwoFormatsGetsARingForEachAndTheCloseEndsBoth) {
  // The same id, mono at half the rate: its own ring converts it from its
  // first sample, and the other format's audio is not run through it.
  FakeHostStream other(first_.GetStreamId(), 22050, 1);
  const Signal mono{quiet_.left, {}};
  Feed(mixer_, first_, Slice(loud_, 0, 1500));
  Feed(mixer_, other, mono);
  EXPECT_EQ(mixer_.StreamCount(), 2u);
  // The reference converts the 22050 Hz mono audio into the 44100 Hz stereo mix format, and its
  // length decides how much of loud_ it is summed with.
  const std::vector<std::int16_t> monoConverted = Converted(Pcm(22050, 1), kStereo44100, {mono});
  EXPECT_THAT(Take(mixer_), ElementsAreArray(Summed(Part(loudConverted_, 0, monoConverted.size()),
                                                    monoConverted)));
  // Only first_ is removed, yet the count falls to 0, so removal goes by id and ends the other
  // format's stream too.
  mixer_.RemoveStream(first_);
  EXPECT_EQ(mixer_.StreamCount(), 0u);
}

TEST_F(TwoStreams, RemovingAnUnknownIdChangesNothing) {
  Feed(mixer_, first_, loud_);
  // Id 99 was never fed, so removing it must leave the stream and ring of id 1 untouched.
  FakeHostStream stranger(99, 44100, 2);
  mixer_.RemoveStream(stranger);
  EXPECT_EQ(mixer_.StreamCount(), 1u);
  EXPECT_EQ(mixer_.RingCount(), 1u);
  EXPECT_THAT(Take(mixer_), ElementsAreArray(loudConverted_));
}

// What a recording's mixer reports: every frame its rings received and
// every overrun, also of a ring whose stream has closed and whose audio has
// all been mixed, so that the ring is freed.
TEST_F(TwoStreams, CountWhatEveryRingReceivedAndEveryOverrunAlsoOfFreedRings) {
  // 46 blocks of 2000 frames into a ring that keeps 88199: the 45th reaches
  // its size and the 46th passes it again.
  for (int i = 0; i < 46; ++i) {
    Feed(mixer_, second_, loud_);
  }
  Feed(mixer_, first_, quiet_);
  // That is 92000 frames from the second stream plus 750 from the first, counted as frames
  // received, whether or not they were kept.
  EXPECT_EQ(mixer_.FramesReceived(), 46u * 2000 + 750);
  EXPECT_EQ(mixer_.Overruns(), 2u);
  mixer_.RemoveStream(second_);
  mixer_.RemoveStream(first_);
  TakeAll(mixer_);
  // Both streams are closed and drained, so every ring has been freed before the counters are
  // checked again.
  ASSERT_EQ(mixer_.RingCount(), 0u);
  Feed(mixer_, first_, quiet_);
  // The counters keep what the freed rings received and add the new ring's 750 frames, while the
  // overrun count stays at 2.
  EXPECT_EQ(mixer_.FramesReceived(), 46u * 2000 + 2 * 750);
  EXPECT_EQ(mixer_.Overruns(), 2u);
}

struct SumCase {
  const char* name;
  std::vector<std::int16_t> levels;  // one stream each
  std::int16_t mixed;
};

class Sums : public ::testing::TestWithParam<SumCase> {};

// Sorting first lets next_permutation visit every order of the levels. Each order builds a new
// 8000 Hz mono mixer with one 4-frame stream per level, and every output sample must equal the
// expected clamped total.
TEST_P(Sums, SaturateOnceWhateverTheOrderOfTheStreams) {
  std::vector<std::int16_t> levels = GetParam().levels;
  std::sort(levels.begin(), levels.end());
  do {
    FakeHostStream source(100, 8000, 1);
    StreamMixer mixer(source);
    std::vector<std::unique_ptr<FakeHostStream>> streams;
    for (const std::int16_t level : levels) {
      // Ids start at 1, so none of them collides with the source's id of 100.
      streams.push_back(std::make_unique<FakeHostStream>(streams.size() + 1, 8000, 1));
      Feed(mixer, *streams.back(), Signal{std::vector<double>(4, Level(level)), {}});
    }
    EXPECT_THAT(Take(mixer),
                ElementsAre(GetParam().mixed, GetParam().mixed, GetParam().mixed, GetParam().mixed))
        << ::testing::PrintToString(levels);
  } while (std::next_permutation(levels.begin(), levels.end()));
}

// FullScale sums to 3 × 32767 = 98301, which clamps to 32767. WithinRange gives 20000 − 5000 =
// 15000 unchanged.
INSTANTIATE_TEST_SUITE_P(
    Levels, Sums,
    ::testing::Values(SumCase{"LoudPositive", {20000, 20000}, 32767},
                      SumCase{"LoudNegative", {-20000, -20000}, -32768},
                      SumCase{"WithinRange", {20000, -5000}, 15000},
                      // Clamping after each stream would give 2767 or 30000
                      // depending on the order.
                      SumCase{"ClampedOnceNotPerStream", {30000, 30000, -30000}, 30000},
                      SumCase{"FullScale", {32767, 32767, 32767}, 32767}),
    [](const auto& info) { return std::string(info.param.name); });

struct Unrecordable {
  const char* name;
  std::uint32_t rate;
  std::int32_t channels;
  std::int32_t bits;
};

class RefusedStreams : public ::testing::TestWithParam<Unrecordable> {};

// A stream with a zero rate, zero channels or zero bits is still counted, but contributes nothing.
// Once a healthy stream joins, only that stream's 100 frames come out, even though the odd stream
// is fed again.
TEST_P(RefusedStreams, AreKeptAsStreamsButAddNothingToTheMix) {
  const Unrecordable& c = GetParam();
  FakeHostStream source(100, 44100, 2);
  StreamMixer mixer(source);
  FakeHostStream odd(1, c.rate, c.channels, c.bits);
  const Signal signal = StereoTones(600, 44100);
  Feed(mixer, odd, signal);
  EXPECT_EQ(mixer.StreamCount(), 1u);
  EXPECT_THAT(Take(mixer), IsEmpty());
  FakeHostStream healthy(2, 44100, 2);
  Feed(mixer, healthy, Slice(signal, 0, 100));
  Feed(mixer, odd, signal);
  EXPECT_THAT(Take(mixer),
              ElementsAreArray(Converted(kStereo44100, kStereo44100, {Slice(signal, 0, 100)})));
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedStreams,
                         ::testing::Values(Unrecordable{"NoRate", 0, 2, 16},
                                           Unrecordable{"NoChannels", 44100, 0, 16},
                                           Unrecordable{"NoBits", 44100, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The source's zero rate carries into the mix format, so even a 44100 Hz stream is counted but not
// mixed.
TEST(Mix, AMixerWithoutRateMixesNothing) {
  FakeHostStream source(1, 0, 2);
  StreamMixer mixer(source);
  FakeHostStream other(2, 44100, 2);
  const Signal signal = StereoTones(600, 44100);
  Feed(mixer, source, signal);
  Feed(mixer, other, signal);
  EXPECT_EQ(mixer.StreamCount(), 2u);
  EXPECT_THAT(Take(mixer), IsEmpty());
}

// Two seconds of these would not fit a ring, nor their sizes 32 bits: the
// second of the first wraps to 0 bytes.
TEST(Mix, ARateTooHighForARingMakesNoMixer) {
  // The rates are 2^27 + 1, 2^28 + 1 and 2^30 Hz. One second takes 2^29 + 4, 2^29 + 2 and 2^32
  // bytes, and the last wraps to 0 in 32 bits. The constructor must throw std::bad_alloc for each
  // of them.
  for (const auto& [rate, channels] :
       {std::pair{134217729u, 2}, std::pair{268435457u, 1}, std::pair{1073741824u, 2}}) {
    FakeHostStream source(1, rate, channels);
    EXPECT_THROW(StreamMixer{source}, std::bad_alloc) << rate << " Hz, " << channels;
  }
}

struct ContentCase {
  const char* name;
  std::uint32_t rate;
  std::int32_t channels;
};

class MixedContent : public ::testing::TestWithParam<std::tuple<ContentCase, bool>> {};

TEST_P(MixedContent, EqualsTheConverterRunOnTheSameBlocks) {
  // Each format is run twice: once taking everything after every block, and once taking it all at
  // the end. The output must match either way.
  const auto& [c, mixAfterEveryBlock] = GetParam();
  FakeHostStream source(100, 44100, 2);
  StreamMixer mixer(source);
  FakeHostStream stream(1, c.rate, c.channels);
  // Half a second of input, rate / 2 frames.
  const Signal signal = StereoTones(c.rate / 2, c.rate);
  const Signal input = c.channels == 1 ? Signal{signal.left, {}} : signal;
  const std::vector<Signal> blocks = Blocks(
      input, {1, 331, c.rate / 5, 97, 2, c.rate / 4, c.rate / 2 - c.rate / 5 - c.rate / 4 - 431});
  std::vector<std::int16_t> mixed;
  for (const Signal& block : blocks) {
    Feed(mixer, stream, block);
    if (mixAfterEveryBlock) {
      const std::vector<std::int16_t> taken = TakeAll(mixer);
      mixed.insert(mixed.end(), taken.begin(), taken.end());
    }
  }
  const std::vector<std::int16_t> rest = TakeAll(mixer);
  mixed.insert(mixed.end(), rest.begin(), rest.end());
  const std::vector<std::int16_t> expected =
      Converted(Pcm(c.rate, static_cast<std::uint16_t>(c.channels)), kStereo44100, blocks);
  // Half a second at 44100 Hz stereo is about 44100 samples, so the comparison covers a
  // substantial stretch of output.
  ASSERT_GT(expected.size(), 40000u);
  EXPECT_THAT(mixed, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Streams, MixedContent,
                         ::testing::Combine(::testing::Values(ContentCase{"Mono22050", 22050, 1},
                                                              ContentCase{"Stereo48000", 48000, 2},
                                                              ContentCase{"Stereo44100", 44100, 2}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_MixedAfterEveryBlock"
                                                           : "_MixedAtTheEnd");
                         });

// Mixing ahead in pieces between pumps gives each pump the block it would
// have mixed at once, however the pieces fall, up to the block's second.
struct AheadCase {
  const char* name;
  std::vector<std::size_t> aheadAfter;  // the blocks after which a piece is mixed
};

// Lets gtest print the case by its name instead of dumping the vector.
void PrintTo(const AheadCase& c, std::ostream* out) {
  *out << c.name;
}

class MixAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(MixAhead, GivesThePumpTheBlockItWouldHaveMixedAtOnce) {
  // A second and a half in odd blocks, pumped after the 4th and the 8th.
  const std::vector<std::uint32_t> lengths{1, 4410, 9000, 331, 17000, 2, 22050, 13356};
  const Signal loud = StereoTones(66150, 44100);
  // The mono stream takes the right channel at 0.3 of full level, so its sum with loud stays in
  // range.
  const Signal quiet = Scaled(Signal{StereoTones(66150, 44100).right, {}}, 0.3);
  // Each call builds a new mixer, calls MixAhead after the chosen blocks, and pumps after blocks 3
  // and 7. It returns what each pump took, plus everything left at the end.
  const auto pumped = [&](const std::vector<std::size_t>& aheadAfter) {
    FakeHostStream source(100, 44100, 2);
    StreamMixer mixer(source);
    FakeHostStream stereo(1, 44100, 2);
    FakeHostStream mono(2, 44100, 1);
    const std::vector<Signal> stereoBlocks = Blocks(loud, lengths);
    const std::vector<Signal> monoBlocks = Blocks(quiet, lengths);
    std::vector<std::vector<std::int16_t>> blocks;
    for (std::size_t b = 0; b < lengths.size(); ++b) {
      Feed(mixer, stereo, stereoBlocks[b]);
      Feed(mixer, mono, monoBlocks[b]);
      if (std::ranges::find(aheadAfter, b) != aheadAfter.end()) {
        mixer.MixAhead();
      }
      if (b == 3 || b == 7) {
        blocks.push_back(Take(mixer));
      }
    }
    blocks.push_back(TakeAll(mixer));
    return blocks;
  };
  const std::vector<std::vector<std::int16_t>> atOnce = pumped({});
  // One second of 44100 Hz stereo output is 88200 samples, so the second pump indeed reached the
  // cap.
  ASSERT_EQ(atOnce[1].size(), 88200u);
  // The pieces mixed ahead must not change what any pump returns, including when they fall past
  // the one-second cap.
  EXPECT_EQ(pumped(GetParam().aheadAfter), atOnce);
}

// A pump that comes just after a piece, with a stream that joined
// meanwhile: were the sound stream's ring emptied by the piece, the pump
// would take it for a stalled one and mix the joiner's audio past it, a gap
// of silence in the sound stream.
TEST(MixAheadKeeps, TheLastTenthForThePump) {
  FakeHostStream source(100, 44100, 2);
  // Unlike the other tests, this mixer is built with RingMaking::kCallingThread.
  StreamMixer mixer(source, RingMaking::kCallingThread);
  FakeHostStream sound(1, 44100, 2);
  FakeHostStream silent(2, 44100, 2);
  const Signal signal = StereoTones(44100, 44100);
  // The blocks of 13230, 441 and 30429 frames add up to exactly one second of audio.
  const std::vector<Signal> blocks = Blocks(signal, {13230, 441, 30429});
  Feed(mixer, sound, blocks[0]);
  mixer.MixAhead();
  // The joining stream's block is scaled to zero, so it adds nothing. Any difference from the
  // plain conversion can only come from a shifted or missing part of the sound stream.
  Feed(mixer, silent, Scaled(blocks[1], 0.0));
  std::vector<std::int16_t> mixed = Take(mixer);
  Feed(mixer, sound, blocks[1]);
  Feed(mixer, sound, blocks[2]);
  mixed = Joined(mixed, TakeAll(mixer));
  // The sound stream must come out as one unbroken conversion of its three blocks.
  EXPECT_THAT(mixed, ElementsAreArray(Converted(kStereo44100, kStereo44100, blocks)));
}

// AfterEveryBlock mixes a piece after each of the eight blocks. PastTheSecond mixes only after
// blocks 6 and 7, once more than a second is unread.
INSTANTIATE_TEST_SUITE_P(Pieces, MixAhead,
                         ::testing::Values(AheadCase{"AfterEveryBlock", {0, 1, 2, 3, 4, 5, 6, 7}},
                                           AheadCase{"AfterEveryThirdBlock", {0, 3, 6}},
                                           AheadCase{"JustBeforeEachPump", {3, 7}},
                                           AheadCase{"PastTheSecond", {6, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel5::test
