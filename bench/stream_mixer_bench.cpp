// The mixer's share of the host's buffer calls while recording: the feed of
// one stream's 10 ms block (its conversion into the ring), and the pump's
// mix of half a second of every ring. Eight streams of 44.1 kHz stereo,
// classic conversion, into a 48 kHz stereo mix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "mixer/stream_mixer.h"
#include "support/fake_host_stream.h"

namespace zel5::bench {
namespace {

constexpr std::uint32_t kStreamRate = 44100;
constexpr std::uint32_t kBlockFrames = kStreamRate / 100;
constexpr int kBlocksPerPump = 50;

struct Recording {
  explicit Recording(int streams)
      : mixer(WAVEFORMATEX{ZEL5_WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0},
              RingMaking::kCallingThread) {
    std::vector<double> tone(kBlockFrames);
    for (std::uint32_t i = 0; i < kBlockFrames; ++i) {
      tone[i] = 0.1 * std::sin(2 * 3.141592653589793 * 1000.0 * i / kStreamRate);
    }
    for (int s = 0; s < streams; ++s) {
      this->streams.push_back(std::make_unique<test::FakeHostStream>(
          static_cast<std::uint32_t>(s + 1), kStreamRate, 2));
      this->streams.back()->SetBlock(tone, tone);
    }
  }
  void FeedAll() {
    for (auto& stream : streams) {
      mixer.AddStreamData(*stream);
    }
  }

  StreamMixer mixer;
  std::vector<std::unique_ptr<test::FakeHostStream>> streams;
};

void StreamMixerFeed(benchmark::State& state) {
  Recording recording(static_cast<int>(state.range(0)));
  int blocks = 0;
  for (auto _ : state) {
    recording.FeedAll();
    if (++blocks == kBlocksPerPump) {
      state.PauseTiming();
      std::uint32_t bytes = 0;
      recording.mixer.Mix(bytes);
      blocks = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("per item: one stream's 10 ms block");
}
BENCHMARK(StreamMixerFeed)->ArgName("streams")->Arg(8)->Unit(benchmark::kMicrosecond);

void StreamMixerPump(benchmark::State& state) {
  Recording recording(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    for (int block = 0; block < kBlocksPerPump; ++block) {
      recording.FeedAll();
    }
    state.ResumeTiming();
    std::uint32_t bytes = 0;
    benchmark::DoNotOptimize(recording.mixer.Mix(bytes));
  }
  state.SetLabel("per iteration: one mix of 0.5 s");
}
BENCHMARK(StreamMixerPump)->ArgName("streams")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zel5::bench
