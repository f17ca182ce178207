/*
 * Builds the end-of-run latency report from each stream's StreamLatency record. The constructor
 * merges every stream's buffer and CPU histograms into all-streams totals. The query methods scan
 * the streams for the longest, slow and over-budget calls. Lines gives readable text, Json one
 * JSON object assembled from small string helpers, and OverBudget the lines that decide the exit
 * status. Durations stay in nanoseconds throughout and are formatted only at the edges. The
 * records are read through pointers, so they must outlive the report.
 */
#include "sim/latency_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zel5::host {
namespace {

// How many of the longest calls over 1 ms the readable report names.
constexpr std::size_t kLongestNamed = 5;

// snprintf cuts text past 63 characters; the numbers formatted here stay far shorter.
std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Microseconds below a millisecond, so a short call keeps its digits.
std::string Duration(std::uint64_t nanoseconds) {
  // 250,000 ns prints as "250.0 us" and 2,500,000 ns as "2.500 ms".
  return nanoseconds < 1'000'000 ? Printed("%.1f us", static_cast<double>(nanoseconds) / 1e3)
                                 : Printed("%.3f ms", static_cast<double>(nanoseconds) / 1e6);
}

std::string Seconds(std::uint64_t nanoseconds) {
  // Used for when a call happened: 1,500,000,000 ns prints as "1.500 s".
  return Printed("%.3f s", static_cast<double>(nanoseconds) / 1e9);
}

std::string Counted(std::uint64_t count, const std::string& one, const std::string& many) {
  // A count of 1 gives "1 buffer call"; 0 or 3 take the plural.
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Percentiles(const latency::LatencyHistogram& calls) {
  // PerMille takes thousandths, so 500, 990 and 999 give the median, p99 and p99.9.
  return "p50 " + Duration(calls.PerMille(500)) + ", p99 " + Duration(calls.PerMille(990)) +
         ", p99.9 " + Duration(calls.PerMille(999));
}

// The CPU time's figures as the readable lines give them; nothing where it
// was not measured.
std::string CpuFigures(const latency::LatencyHistogram& cpu, bool measured) {
  return measured ? "; cpu p50 " + Duration(cpu.PerMille(500)) + ", p99.9 " +
                        Duration(cpu.PerMille(999)) + ", longest " + Duration(cpu.Longest())
                  : std::string();
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Quotes and backslashes are escaped with a backslash.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// "name":value, the value already JSON.
std::string Field(const char* name, const std::string& value) {
  // The name is inserted without escaping, so callers pass only plain names.
  return std::string("\"") + name + "\":" + value;
}

std::string Field(const char* name, std::uint64_t value) {
  return Field(name, std::to_string(value));
}

std::string Joined(const char* open, const std::vector<std::string>& items, const char* close) {
  std::string joined = open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A comma precedes every item but the first: items a and b give "a,b" between the brackets.
    joined += (i == 0 ? "" : ",") + items[i];
  }
  return joined + close;
}

std::string Object(const std::vector<std::string>& fields) {
  return Joined("{", fields, "}");
}

std::string Array(const std::vector<std::string>& values) {
  return Joined("[", values, "]");
}

std::string Null() {
  return "null";
}

std::string Call(const TimedCall& call) {
  // at is when the call happened and took is how long it ran, both in nanoseconds.
  return Object({Field("at_ns", call.at), Field("ns", call.took)});
}

std::vector<std::string> PercentileFields(const latency::LatencyHistogram& calls) {
  return {Field("calls", calls.Count()), Field("p50_ns", calls.PerMille(500)),
          Field("p99_ns", calls.PerMille(990)), Field("p999_ns", calls.PerMille(999)),
          Field("longest_ns", calls.Longest())};
}

std::vector<std::string> CpuFields(const latency::LatencyHistogram& cpu, bool measured) {
  const auto figure = [&](std::uint64_t nanoseconds) {
    // Unmeasured CPU figures become JSON null rather than a number.
    return measured ? std::to_string(nanoseconds) : Null();
  };
  return {Field("cpu_p50_ns", figure(cpu.PerMille(500))),
          Field("cpu_p99_ns", figure(cpu.PerMille(990))),
          Field("cpu_p999_ns", figure(cpu.PerMille(999))),
          Field("cpu_longest_ns", figure(cpu.Longest()))};
}

}  // namespace

LatencyReport::LatencyReport(std::vector<ReportedStream> streams, AudioPriority playedAt,
                             std::uint64_t unload, std::optional<LatencyBudget> budget)
    : streams_(std::move(streams)), playedAt_(playedAt), unload_(unload), budget_(budget) {
  for (const ReportedStream& stream : streams_) {
    // The histograms are merged, so the all-streams percentiles span every buffer call rather than
    // averaging per-stream figures.
    all_.Merge(stream.latency->buffers());
    allCpu_.Merge(stream.latency->cpu());
    // A single stream without CPU measurement marks the merged CPU figures as unmeasured.
    allCpuMeasured_ = allCpuMeasured_ && stream.latency->cpuMeasured();
  }
}

std::optional<LatencyReport::Named> LatencyReport::LongestBufferCall() const {
  std::optional<Named> longest;
  for (const ReportedStream& stream : streams_) {
    const StreamLatency& latency = *stream.latency;
    // A stream with no buffer calls is skipped, as it has no longest call; the strict comparison
    // keeps the earlier stream on a tie.
    if (latency.buffers().Count() > 0 &&
        (!longest || latency.longest().took > longest->call.took)) {
      longest = Named{stream.id, latency.longest()};
    }
  }
  return longest;
}

std::optional<LatencyReport::Named> LatencyReport::LongestOverBudget() const {
  std::optional<Named> longest;
  for (const ReportedStream& stream : streams_) {
    const StreamLatency& latency = *stream.latency;
    // The same scan, limited to streams with a call over budget and using each one's longest such
    // call.
    if (latency.overBudget() > 0 &&
        (!longest || latency.longestOverBudget().took > longest->call.took)) {
      longest = Named{stream.id, latency.longestOverBudget()};
    }
  }
  return longest;
}

std::optional<LatencyReport::Named> LatencyReport::LongestClose() const {
  std::optional<Named> longest;
  for (const ReportedStream& stream : streams_) {
    const std::optional<TimedCall>& close = stream.latency->close();
    // Streams that were never closed have no close and are passed over.
    if (close && (!longest || close->took > longest->call.took)) {
      longest = Named{stream.id, *close};
    }
  }
  return longest;
}

std::vector<LatencyReport::Named> LatencyReport::LongestSlowCalls(std::size_t count) const {
  std::vector<Named> slow;
  for (const ReportedStream& stream : streams_) {
    for (const TimedCall& call : stream.latency->slow()) {
      slow.push_back({stream.id, call});
    }
  }
  // Longest first; stable_sort keeps equal lengths in stream order and in the order each record
  // lists them.
  std::stable_sort(slow.begin(), slow.end(),
                   [](const Named& a, const Named& b) { return a.call.took > b.call.took; });
  // When there are fewer slow calls than count, all of them are kept.
  slow.resize(std::min(slow.size(), count));
  return slow;
}

std::uint64_t LatencyReport::SlowCalls() const {
  std::uint64_t slow = 0;
  for (const ReportedStream& stream : streams_) {
    slow += stream.latency->slowCount();
  }
  return slow;
}

std::uint64_t LatencyReport::BufferCallsOverBudget() const {
  std::uint64_t over = 0;
  for (const ReportedStream& stream : streams_) {
    over += stream.latency->overBudget();
  }
  return over;
}

std::uint64_t LatencyReport::ClosesOverBudget() const {
  std::uint64_t over = 0;
  for (const ReportedStream& stream : streams_) {
    const std::optional<TimedCall>& close = stream.latency->close();
    // A close counts only when there is a budget and the close runs strictly longer than the
    // limit, whatever the budget's from time.
    over += budget_ && close && close->took > budget_->limit ? 1 : 0;
  }
  return over;
}

bool LatencyReport::UnloadOverBudget() const {
  // The unload is held to the limit like a close, regardless of the from time.
  return budget_ && unload_ > budget_->limit;
}

std::vector<std::string> LatencyReport::Lines() const {
  // Places a call, for example "(stream 2 at 1.500 s)".
  const auto where = [](const Named& named) {
    return "(stream " + std::to_string(named.stream) + " at " + Seconds(named.call.at) + ")";
  };
  std::vector<std::string> lines;
  for (const ReportedStream& stream : streams_) {
    const StreamLatency& latency = *stream.latency;
    const StreamFormat& format = stream.format;
    std::string line = "latency of stream " + std::to_string(stream.id) + " (" + stream.source +
                       ", " + std::to_string(format.rate) + " Hz, " +
                       Counted(format.channels, "channel", "channels") + ", " +
                       std::to_string(format.bits) + " bits): ";
    // A stream without buffer calls gets no percentiles, since its histogram is empty.
    if (latency.buffers().Count() == 0) {
      line += "no buffer calls";
    } else {
      line += Counted(latency.buffers().Count(), "buffer call", "buffer calls") + ", " +
              Percentiles(latency.buffers()) + ", longest " + Duration(latency.longest().took) +
              " at " + Seconds(latency.longest().at) + ", " + std::to_string(latency.slowCount()) +
              " over 1 ms" + CpuFigures(latency.cpu(), latency.cpuMeasured());
    }
    // A stream stays unclosed when it stalled or when the plug-in was unloaded while it played.
    line += latency.close() ? "; closed in " + Duration(latency.close()->took) : "; not closed";
    lines.push_back(line);
  }
  const std::optional<Named> longest = LongestBufferCall();
  // The count and percentiles come from the merged histogram, but the longest call comes from
  // LongestBufferCall, so it can name its stream.
  lines.push_back("latency of all streams: " +
                  (longest ? Counted(all_.Count(), "buffer call", "buffer calls") + ", " +
                                 Percentiles(all_) + ", longest " + Duration(longest->call.took) +
                                 " " + where(*longest) + ", " + std::to_string(SlowCalls()) +
                                 " over 1 ms" + CpuFigures(allCpu_, allCpuMeasured_)
                           : std::string("no buffer calls")) +
                  "; playback threads at " + AudioPriorityName(playedAt_) + " priority");
  std::string named;
  // At most kLongestNamed calls, drawn from the slow calls each record kept.
  for (const Named& slow : LongestSlowCalls(kLongestNamed)) {
    named += (named.empty() ? "" : ", ") + Duration(slow.call.took) + " " + where(slow);
  }
  lines.push_back("latency of the longest buffer calls over 1 ms: " +
                  (named.empty() ? std::string("none") : named));
  const std::optional<Named> close = LongestClose();
  lines.push_back("latency of the closes: " +
                  (close ? "longest " + Duration(close->call.took) + " " + where(*close)
                         : std::string("no stream closed")));
  lines.push_back("latency of the unload: " + Duration(unload_));
  // This line appears only when --latency-budget was given.
  if (budget_) {
    lines.push_back("latency budget " + Duration(budget_->limit) + " (buffer calls from " +
                    Seconds(budget_->from) +
                    " on): " + Counted(BufferCallsOverBudget(), "buffer call", "buffer calls") +
                    " and " + Counted(ClosesOverBudget(), "close", "closes") +
                    " over it, the unload " + (UnloadOverBudget() ? "over it" : "within it"));
  }
  return lines;
}

std::string LatencyReport::Json() const {
  std::vector<std::string> streams;
  for (const ReportedStream& stream : streams_) {
    const StreamLatency& latency = *stream.latency;
    std::vector<std::string> fields = {
        Field("id", stream.id), Field("source", JsonText(stream.source)),
        Field("rate", stream.format.rate), Field("channels", stream.format.channels),
        Field("bits", std::to_string(stream.format.bits))};
    for (const std::string& field : PercentileFields(latency.buffers())) {
      fields.push_back(field);
    }
    // Without buffer calls the time of the longest call is null rather than a figure from an empty
    // record.
    fields.push_back(Field("longest_at_ns", latency.buffers().Count() > 0
                                                ? std::to_string(latency.longest().at)
                                                : Null()));
    for (const std::string& field : CpuFields(latency.cpu(), latency.cpuMeasured())) {
      fields.push_back(field);
    }
    fields.push_back(Field("slow_count", latency.slowCount()));
    std::vector<std::string> slow;
    for (const TimedCall& call : latency.slow()) {
      slow.push_back(Call(call));
    }
    fields.push_back(Field("slow", Array(slow)));
    fields.push_back(Field("over_budget", latency.overBudget()));
    fields.push_back(Field("close", latency.close() ? Call(*latency.close()) : Null()));
    streams.push_back(Object(fields));
  }

  const std::optional<Named> longest = LongestBufferCall();
  std::vector<std::string> all = PercentileFields(all_);
  all.push_back(Field("longest_stream", longest ? std::to_string(longest->stream) : Null()));
  all.push_back(Field("longest_at_ns", longest ? std::to_string(longest->call.at) : Null()));
  for (const std::string& field : CpuFields(allCpu_, allCpuMeasured_)) {
    all.push_back(field);
  }
  all.push_back(Field("slow_count", SlowCalls()));
  all.push_back(Field("over_budget", BufferCallsOverBudget()));

  const std::optional<Named> close = LongestClose();
  return Object(
      {Field("audio_priority", JsonText(AudioPriorityName(playedAt_))),
       Field("slow_call_ns", StreamLatency::kSlowCall), Field("streams", Array(streams)),
       Field("all", Object(all)),
       Field("longest_close",
             close ? Object({Field("stream", close->stream), Field("at_ns", close->call.at),
                             Field("ns", close->call.took)})
                   : Null()),
       Field("unload_ns", unload_),
       Field("budget",
             budget_ ? Object({Field("limit_ns", budget_->limit), Field("from_ns", budget_->from),
                               Field("buffer_calls_over", BufferCallsOverBudget()),
                               Field("closes_over", ClosesOverBudget()),
                               Field("unload_over",
                                     std::string(UnloadOverBudget() ? "true" : "false"))})
                     : Null())});
}

std::vector<std::string> LatencyReport::OverBudget() const {
  std::vector<std::string> lines;
  // Without a budget there are never any lines, so the tool exits 0 after a completed run.
  if (!budget_) {
    return lines;
  }
  const std::string budget = " over the latency budget of " + Duration(budget_->limit);
  const auto named = [](const Named& longest) {
    return Duration(longest.call.took) + ": stream " + std::to_string(longest.stream) + " at " +
           Seconds(longest.call.at);
  };
  // LongestOverBudget is empty exactly when no buffer call went over, so no separate count check
  // is needed.
  if (const std::optional<Named> longest = LongestOverBudget()) {
    lines.push_back(Counted(BufferCallsOverBudget(), "buffer call", "buffer calls") + budget +
                    ", the longest " + named(*longest));
  }
  if (ClosesOverBudget() > 0) {
    lines.push_back(Counted(ClosesOverBudget(), "stream close", "stream closes") + budget +
                    ", the longest " + named(*LongestClose()));
  }
  if (UnloadOverBudget()) {
    lines.push_back("the unload took " + Duration(unload_) + "," + budget);
  }
  return lines;
}

}  // namespace zel5::host
