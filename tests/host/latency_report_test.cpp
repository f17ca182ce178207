// The host's latency report from calls at known instants: its lines, its
// JSON line whole, the CPU time's figures or their absence, the playback
// threads' priority, and what it says went over a budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/latency_report.h"

namespace zel5::host {
namespace {

using ::testing::ElementsAre;

// Any reading of the monotonic clock will do for the host's time zero.
constexpr std::uint64_t kOrigin = 7'000'000'000;
constexpr std::uint64_t kMs = 1'000'000;

// Stream 1 links: its first call, at the start, is a 7 ms connect that
// works 400 us of it; 98 calls of 20 us (15 us of work) every 10 ms, one
// of 6 ms (5.5 ms of work) at 0.995 s, and a close of 300 us at 1 s.
// Stream 2 makes three calls of 1.5 ms, 1.2 ms of work each, and stays
// open. Stream 7 never plays. The unload takes 2 ms. Without cpu, no call
// comes with its CPU time.
class LatencyReportOf : public ::testing::Test {
 protected:
  LatencyReport Report(std::optional<LatencyBudget> budget,
                       AudioPriority playedAt = AudioPriority::kNormal, bool cpu = true) {
    const auto used = [cpu](std::uint64_t nanoseconds) {
      return cpu ? std::optional<std::uint64_t>(nanoseconds) : std::nullopt;
    };
    first_ = std::make_unique<StreamLatency>(kOrigin, budget);
    first_->AddBufferCall(kOrigin, 7 * kMs, used(400'000));
    for (std::uint64_t k = 1; k <= 98; ++k) {
      first_->AddBufferCall(kOrigin + k * 10 * kMs, 20'000, used(15'000));
    }
    first_->AddBufferCall(kOrigin + 995 * kMs, 6 * kMs, used(5'500'000));
    first_->SetClose(kOrigin + 1000 * kMs, 300'000);
    second_ = std::make_unique<StreamLatency>(kOrigin, budget);
    for (std::uint64_t k = 1; k <= 3; ++k) {
      second_->AddBufferCall(kOrigin + k * 100 * kMs, 1'500'000, used(1'200'000));
    }
    idle_ = std::make_unique<StreamLatency>(kOrigin, budget);
    return LatencyReport({{1, "chord", {44100, 2, 16}, first_.get()},
                          {2, "take \"1\"\\b\t.wav", {8000, 1, 8}, second_.get()},
                          {7, "noise", {48000, 2, 24}, idle_.get()}},
                         playedAt, 2 * kMs, budget);
  }

  std::unique_ptr<StreamLatency> first_, second_, idle_;
};

// The connect lies before 50 ms, outside the budget.
constexpr LatencyBudget kPastTheConnect{5 * kMs, 50 * kMs};

TEST_F(LatencyReportOf, CallsAtKnownInstantsReadsAsTheirPercentilesAndTimes) {
  EXPECT_THAT(
      Report(kPastTheConnect).Lines(),
      ElementsAre("latency of stream 1 (chord, 44100 Hz, 2 channels, 16 bits): 100 buffer calls, "
                  "p50 20.2 us, p99 6.029 ms, p99.9 7.000 ms, longest 7.000 ms at 0.000 s, 2 over "
                  "1 ms; cpu p50 15.1 us, p99.9 5.500 ms, longest 5.500 ms; closed in 300.0 us",
                  "latency of stream 2 (take \"1\"\\b\t.wav, 8000 Hz, 1 channel, 8 bits): 3 buffer "
                  "calls, p50 1.500 ms, p99 1.500 ms, p99.9 1.500 ms, longest 1.500 ms at 0.100 "
                  "s, 3 over 1 ms; cpu p50 1.200 ms, p99.9 1.200 ms, longest 1.200 ms; not "
                  "closed",
                  "latency of stream 7 (noise, 48000 Hz, 2 channels, 24 bits): no buffer calls; "
                  "not closed",
                  "latency of all streams: 103 buffer calls, p50 20.2 us, p99 6.029 ms, p99.9 "
                  "7.000 ms, longest 7.000 ms (stream 1 at 0.000 s), 5 over 1 ms; cpu p50 15.1 "
                  "us, p99.9 5.500 ms, longest 5.500 ms; playback threads at normal priority",
                  "latency of the longest buffer calls over 1 ms: 7.000 ms (stream 1 at 0.000 s), "
                  "6.000 ms (stream 1 at 0.995 s), 1.500 ms (stream 2 at 0.100 s), 1.500 ms "
                  "(stream 2 at 0.200 s), 1.500 ms (stream 2 at 0.300 s)",
                  "latency of the closes: longest 300.0 us (stream 1 at 1.000 s)",
                  "latency of the unload: 2.000 ms",
                  "latency budget 5.000 ms (buffer calls from 0.050 s on): 1 buffer call and 0 "
                  "closes over it, the unload within it"));
}

TEST_F(LatencyReportOf, JsonLineHoldsEveryFigureInNanoseconds) {
  EXPECT_EQ(
      Report(kPastTheConnect).Json(),
      R"({"audio_priority":"normal","slow_call_ns":1000000,"streams":[)"
      R"({"id":1,"source":"chord","rate":44100,"channels":2,"bits":16,"calls":100,)"
      R"("p50_ns":20223,"p99_ns":6029311,"p999_ns":7000000,"longest_ns":7000000,)"
      R"("longest_at_ns":0,"cpu_p50_ns":15103,"cpu_p99_ns":401407,"cpu_p999_ns":5500000,)"
      R"("cpu_longest_ns":5500000,"slow_count":2,"slow":[{"at_ns":0,"ns":7000000},)"
      R"({"at_ns":995000000,"ns":6000000}],"over_budget":1,)"
      R"("close":{"at_ns":1000000000,"ns":300000}},)"
      R"({"id":2,"source":"take \"1\"\\b\u0009.wav","rate":8000,"channels":1,"bits":8,)"
      R"("calls":3,"p50_ns":1500000,"p99_ns":1500000,"p999_ns":1500000,"longest_ns":1500000,)"
      R"("longest_at_ns":100000000,"cpu_p50_ns":1200000,"cpu_p99_ns":1200000,)"
      R"("cpu_p999_ns":1200000,"cpu_longest_ns":1200000,)"
      R"("slow_count":3,"slow":[{"at_ns":100000000,"ns":1500000},)"
      R"({"at_ns":200000000,"ns":1500000},{"at_ns":300000000,"ns":1500000}],"over_budget":0,)"
      R"("close":null},)"
      R"({"id":7,"source":"noise","rate":48000,"channels":2,"bits":24,"calls":0,"p50_ns":0,)"
      R"("p99_ns":0,"p999_ns":0,"longest_ns":0,"longest_at_ns":null,"cpu_p50_ns":0,)"
      R"("cpu_p99_ns":0,"cpu_p999_ns":0,"cpu_longest_ns":0,"slow_count":0,"slow":[],)"
      R"("over_budget":0,"close":null}],)"
      R"("all":{"calls":103,"p50_ns":20223,"p99_ns":6029311,"p999_ns":7000000,)"
      R"("longest_ns":7000000,"longest_stream":1,"longest_at_ns":0,"cpu_p50_ns":15103,)"
      R"("cpu_p99_ns":1212415,"cpu_p999_ns":5500000,"cpu_longest_ns":5500000,"slow_count":5,)"
      R"("over_budget":1},)"
      R"("longest_close":{"stream":1,"at_ns":1000000000,"ns":300000},"unload_ns":2000000,)"
      R"("budget":{"limit_ns":5000000,"from_ns":50000000,"buffer_calls_over":1,"closes_over":0,)"
      R"("unload_over":false}})");
}

TEST_F(LatencyReportOf, NoBudgetLeavesItsLineOutAndItsFieldNull) {
  const LatencyReport report = Report(std::nullopt);
  EXPECT_EQ(report.Lines().size(), 7u);
  EXPECT_THAT(report.Json(), ::testing::EndsWith(R"("unload_ns":2000000,"budget":null})"));
  EXPECT_TRUE(report.OverBudget().empty());
}

// Where the system gives no CPU time (Windows) the lines leave it out and
// the JSON's figures are null; a stream without calls has all its figures
// at 0, as measured or not.
TEST_F(LatencyReportOf, WithoutCpuTimeLeavesItsFiguresOutOfTheLinesAndNullInTheJson) {
  const LatencyReport report = Report(std::nullopt, AudioPriority::kNormal, false);
  EXPECT_THAT(report.Lines(), ::testing::Each(::testing::Not(::testing::HasSubstr("cpu"))));
  EXPECT_EQ(report.Lines()[0],
            "latency of stream 1 (chord, 44100 Hz, 2 channels, 16 bits): 100 buffer calls, p50 "
            "20.2 us, p99 6.029 ms, p99.9 7.000 ms, longest 7.000 ms at 0.000 s, 2 over 1 ms; "
            "closed in 300.0 us");
  const std::string unmeasured =
      R"("cpu_p50_ns":null,"cpu_p99_ns":null,"cpu_p999_ns":null,"cpu_longest_ns":null,)";
  const std::string json = report.Json();
  for (const char* object : {R"("id":1,)", R"("id":2,)", R"("all":{)"}) {
    const std::string rest = json.substr(json.find(object));
    EXPECT_EQ(rest.find(unmeasured), rest.find(R"("cpu_p50_ns")")) << object;
  }
  EXPECT_THAT(json, ::testing::HasSubstr(
                        R"("cpu_p50_ns":0,"cpu_p99_ns":0,"cpu_p999_ns":0,"cpu_longest_ns":0,)"));
}

TEST_F(LatencyReportOf, StatesThePriorityThePlaybackThreadsRanAt) {
  const std::pair<AudioPriority, std::string> priorities[] = {
      {AudioPriority::kNormal, "normal"}, {AudioPriority::kRealtime, "realtime"}};
  for (const auto& [playedAt, name] : priorities) {
    const LatencyReport report = Report(std::nullopt, playedAt);
    EXPECT_THAT(report.Lines()[3], ::testing::StartsWith("latency of all streams: "));
    EXPECT_THAT(report.Lines()[3],
                ::testing::EndsWith("; playback threads at " + name + " priority"));
    EXPECT_THAT(report.Json(), ::testing::StartsWith("{\"audio_priority\":\"" + name + "\","));
  }
}

struct Verdict {
  const char* name;
  LatencyBudget budget;
  std::vector<std::string> lines;
};

class LatencyReportVerdict : public LatencyReportOf,
                             public ::testing::WithParamInterface<Verdict> {};

TEST_P(LatencyReportVerdict, NamesTheCountAndTheLongestOfEachKindOverTheBudget) {
  EXPECT_EQ(Report(GetParam().budget).OverBudget(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, LatencyReportVerdict,
    ::testing::Values(
        Verdict{"connect_left_out",
                kPastTheConnect,
                {"1 buffer call over the latency budget of 5.000 ms, the longest 6.000 ms: stream "
                 "1 at 0.995 s"}},
        Verdict{"connect_held_to_it",
                {5 * kMs, 0},
                {"2 buffer calls over the latency budget of 5.000 ms, the longest 7.000 ms: "
                 "stream 1 at 0.000 s"}},
        Verdict{"kept", {7 * kMs, 0}, {}},
        // A call of exactly the budget keeps it.
        Verdict{"kept_to_the_nanosecond", {6 * kMs, 50 * kMs}, {}},
        Verdict{"every_kind_over",
                {250'000, 0},
                {"5 buffer calls over the latency budget of 250.0 us, the longest 7.000 ms: "
                 "stream 1 at 0.000 s",
                 "1 stream close over the latency budget of 250.0 us, the longest 300.0 us: "
                 "stream 1 at 1.000 s",
                 "the unload took 2.000 ms, over the latency budget of 250.0 us"}},
        // From 0.25 s on only the 6 ms call is held to the budget; closes
        // and the unload always are.
        Verdict{"late_start_leaves_the_early_calls_out",
                {1'400'000, 250 * kMs},
                {"2 buffer calls over the latency budget of 1.400 ms, the longest 6.000 ms: "
                 "stream 1 at 0.995 s",
                 "the unload took 2.000 ms, over the latency budget of 1.400 ms"}}),
    [](const ::testing::TestParamInfo<Verdict>& info) { return info.param.name; });

}  // namespace
}  // namespace zel5::host
