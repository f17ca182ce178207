// Streams of random formats join, write, leave and come back under the same
// ids while the mixer mixes; after every step the mixer must agree with the
// plain model of mixer_model.h, sample by sample, and keep its own
// invariants: whole mix frames, no ring above its size, no mix above the
// mix buffer, a sum that saturates.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_formats.h"
#include "mixer/mix_format.h"
#include "mixer/stream_mixer.h"
#include "mixer_model.h"
#include "support/fake_host_stream.h"

namespace zel5::fuzz {
namespace {

// Final, so that it can be destroyed as itself without a virtual destructor.
bool MixerIsMade(HostStream& formatSource) {
  try {
    StreamMixer mixer(formatSource);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

class FuzzStream final : public test::FakeHostStream {
 public:
  using FakeHostStream::FakeHostStream;
};

constexpr std::uint32_t kSlots = 4;
// Blocks longer than a second, which the rings convert in pieces, come from
// the rates below 512 Hz.
constexpr std::uint32_t kLargestBlock = 512;
// A mix buffer of at most a mebibyte keeps each run short; the formats
// above it only take longer.
constexpr std::uint32_t kLargestMixSecond = 1 << 20;
// Likewise for one converted second of a stream, which a stream of a rate
// far above the mix's can make a gigabyte.
constexpr std::uint32_t kLargestScratch = 16 << 20;
constexpr int kSteps = 64;
// Every mix either empties the ring that sets its amount or takes a whole
// second, which moves every ring it reaches on by a second (a joined ring
// that starts past the block only comes a second nearer), and no ring
// fills while the harness drains. A ring holds at most a
// block of kLargestBlock frames at 1 Hz, that many seconds, for each step,
// with the second of room each growth keeps and the ring's first two.
constexpr int kMostDrainRounds = kSteps * (kLargestBlock + 1) + 2 + 2 * kSlots;

std::int32_t PickStreamChannels(FuzzedDataProvider& data) {
  static constexpr std::array<std::int32_t, 6> kChannels{1, 2, 6, 0, -1, 65537};
  return data.PickValueInArray(kChannels);
}

std::int32_t PickStreamBits(FuzzedDataProvider& data) {
  static constexpr std::array<std::int32_t, 7> kBits{16, 8, 24, 12, 0, 32, -8};
  return data.PickValueInArray(kBits);
}

void MakeStream(FuzzedDataProvider& data, std::optional<FuzzStream>& stream, std::uint32_t id) {
  const std::uint32_t rate = PickRate(data);
  const std::int32_t channels = PickStreamChannels(data);
  stream.emplace(id, rate, channels, PickStreamBits(data));
}

// A block of a few fuzzer bytes: a level, a length and a noise seed, so that
// long and loud blocks cost the fuzzer no more than short ones.
void SetBlock(FuzzedDataProvider& data, FuzzStream& stream) {
  if (data.ConsumeIntegralInRange<int>(0, 31) == 0) {
    stream.SetRawBlock(
        SampleBlock{data.ConsumeIntegralInRange<std::uint32_t>(0, 64), nullptr, nullptr});
    return;
  }
  const auto count = data.ConsumeIntegralInRange<std::uint32_t>(0, kLargestBlock);
  const double level = PickSample(data);
  std::uint32_t noise = data.ConsumeIntegral<std::uint32_t>() | 1u;
  const auto next = [&] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return level * (static_cast<double>(noise) / 2147483648.0 - 1.0);
  };
  std::vector<double> left(count), right;
  std::generate(left.begin(), left.end(), next);
  if (data.ConsumeBool()) {
    right.resize(count);
    std::generate(right.begin(), right.end(), next);
  }
  stream.SetBlock(std::move(left), std::move(right));
}

class Harness {
 public:
  Harness(FuzzedDataProvider& data, test::FakeHostStream& formatSource)
      : data_(data),
        // Rings made at once: a block the ring maker's thread waits for is
        // kept as a copy, which doubles what the longest blocks here hold.
        mixer_(formatSource, RingMaking::kCallingThread),
        model_(mixer_.GetMixFormat()) {}

  void Step() {
    const auto slot = data_.ConsumeIntegralInRange<std::uint32_t>(0, kSlots - 1);
    switch (data_.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        // A new stream may take an id only while no open stream has it.
        if (!open_[slot]) {
          MakeStream(data_, streams_[slot], slot);
        }
        break;
      case 1:
        if (!streams_[slot]) {
          MakeStream(data_, streams_[slot], slot);
        }
        SetBlock(data_, *streams_[slot]);
        if (!open_[slot] && model_.ScratchSize(*streams_[slot]) > kLargestScratch) {
          break;
        }
        mixer_.AddStreamData(*streams_[slot]);
        model_.Write(*streams_[slot]);
        open_[slot] = true;
        break;
      case 2:
        if (streams_[slot]) {
          mixer_.RemoveStream(*streams_[slot]);
          model_.Remove(slot);
          open_[slot] = false;
        }
        break;
      case 3:
        mixer_.MixAhead();
        model_.MixAhead();
        break;
      default:
        Mix();
        break;
    }
    ZEL5_FUZZ_CHECK(mixer_.StreamCount() == model_.OpenCount());
    ZEL5_FUZZ_CHECK(mixer_.RingCount() == model_.QueueCount());
  }

  // Mixes until the rings are empty: all that went in comes out. A ring
  // grown for long blocks of a slow stream holds hours, a second a mix;
  // the bound only guards against a mixer that never empties.
  void Drain() {
    for (int round = 0; round < kMostDrainRounds && Mix(); ++round) {
    }
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
      if (open_[slot]) {
        mixer_.RemoveStream(*streams_[slot]);
        model_.Remove(slot);
      }
    }
    for (int round = 0; round < 64 && Mix(); ++round) {
    }
    ZEL5_FUZZ_CHECK(mixer_.RingCount() == 0 && model_.QueueCount() == 0);
  }

 private:
  // False when there was nothing to mix.
  bool Mix() {
    const WAVEFORMATEX mix = mixer_.GetMixFormat();
    std::uint32_t bytes = 0xDEADBEEF;
    const std::int16_t* block = mixer_.Mix(bytes);
    const auto expected = model_.Mix();
    if (!expected) {
      ZEL5_FUZZ_CHECK(block == nullptr && bytes == 0);
      return false;
    }
    ZEL5_FUZZ_CHECK(block != nullptr);
    ZEL5_FUZZ_CHECK(bytes % mix.nBlockAlign == 0 && bytes <= mix.nAvgBytesPerSec);
    ZEL5_FUZZ_CHECK(bytes <= model_.MostHeld());
    ZEL5_FUZZ_CHECK(bytes == expected->size() * 2);
    ZEL5_FUZZ_CHECK(std::equal(expected->begin(), expected->end(), block));
    return true;
  }

  FuzzedDataProvider& data_;
  StreamMixer mixer_;
  MixerModel model_;
  std::array<std::optional<FuzzStream>, kSlots> streams_;
  std::array<bool, kSlots> open_{};
};

}  // namespace
}  // namespace zel5::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The stream that fixes the mix format; it never writes.
  zel5::test::FakeHostStream formatSource(0xF0, zel5::fuzz::PickRate(data),
                                          zel5::fuzz::PickStreamChannels(data));
  WAVEFORMATEX mix{};
  try {
    mix = zel5::MixFormatFor(formatSource);
  } catch (const std::bad_alloc&) {
    // A rate too high to mix in: the mixer refuses it the same way.
    ZEL5_FUZZ_CHECK(!zel5::fuzz::MixerIsMade(formatSource));
    return 0;
  }
  if (mix.nAvgBytesPerSec > zel5::fuzz::kLargestMixSecond) {
    return 0;
  }
  zel5::fuzz::Harness harness(data, formatSource);
  for (int step = 0; step < zel5::fuzz::kSteps && data.remaining_bytes() > 0; ++step) {
    harness.Step();
  }
  harness.Drain();
  return 0;
}
