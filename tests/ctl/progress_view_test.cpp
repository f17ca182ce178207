// What zel5-ctl prints while it records, with and without a terminal.
#include "ctl/progress_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "ctl/status_text.h"

namespace zel5::ctl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

ControlBlock Block(std::int32_t state) {
  ControlBlock block{};
  block.state = state;
  std::strcpy(block.outputFile, "out/take.wav");
  std::strcpy(block.encoderName, "WAV PCM 16-bit");
  block.encoderValues[0] = 44100;
  block.encoderValues[1] = 2;
  block.encoderValues[2] = 16;
  return block;
}

std::optional<std::uint64_t> NoSize(const std::string&) {
  return std::nullopt;
}

controller::Announcement Host() {
  controller::Announcement announcement{4711, {}};
  std::strcpy(announcement.record.hostPath, "/opt/host/zel5-host");
  return announcement;
}

TEST(ProgressView, WithoutATerminalOneLinePerChangeOfState) {
  std::ostringstream out;
  ProgressView view(out, false, NoSize);
  view.Waiting(Seconds(30.0));
  view.Show(std::nullopt, Seconds(0.0));
  view.Linked(Host());
  view.Linked(Host());
  for (const std::int32_t state :
       {ZEL5_STATE_RECORDING, ZEL5_STATE_RECORDING, ZEL5_STATE_PAUSED, ZEL5_STATE_RECORDING}) {
    view.Show(Block(state), Seconds(0.0));
  }
  view.Finish(Block(ZEL5_STATE_STOPPED), true);
  EXPECT_EQ(out.str(),
            "zel5-ctl: waiting up to 30 s for the plug-in\n"
            "zel5-ctl: linked to /opt/host/zel5-host (process 4711)\n"
            "zel5-ctl: Recording out/take.wav (WAV PCM 16-bit: 44100, 2, 16), quality classic, "
            "mix as the first stream\n"
            "zel5-ctl: Paused\n"
            "zel5-ctl: Recording\n"
            "zel5-ctl: Stopped\n"
            "State:     Stopped\n"
            "File:      out/take.wav\n"
            "Duration:  0.000 s\n"
            "Encoder:   WAV PCM 16-bit: 44100, 2, 16\n"
            "Quality:   classic\n"
            "Mix:       as the first stream\n"
            "Counter A: 0\n"
            "Counter B: 0\n");
}

TEST(ProgressView, NoSummaryForARecordingThatNeverStarted) {
  std::ostringstream out;
  ProgressView view(out, false, NoSize);
  view.Waiting(Seconds(2.5));
  view.Finish(Block(ZEL5_STATE_FAILED), false);
  EXPECT_EQ(out.str(),
            "zel5-ctl: waiting up to 2.5 s for the plug-in\n"
            "zel5-ctl: Failed\n");
}

TEST(ProgressView, OnATerminalOneLineRedrawnInPlace) {
  std::ostringstream out;
  ProgressView view(out, true, NoSize);
  view.Show(Block(ZEL5_STATE_RECORDING), Seconds(0.0));
  view.Show(Block(ZEL5_STATE_PAUSED), Seconds(0.0));
  const std::string drawn = out.str();
  EXPECT_EQ(drawn.substr(drawn.rfind("\r\x1b[K")).rfind("\r\x1b[KPaused  ", 0), 0u)
      << "the last redraw shows the new state";
  EXPECT_THAT(out.str(), HasSubstr("\r\x1b[KRecording  "));
  EXPECT_THAT(out.str(), Not(HasSubstr("\n"))) << "no line of its own";

  const std::size_t before = out.str().size();
  view.Finish(Block(ZEL5_STATE_STOPPED), true);
  EXPECT_EQ(out.str().substr(before),
            "\r\x1b[K" + Summary(Block(ZEL5_STATE_STOPPED), std::nullopt));
}

TEST(ProgressView, TheLiveLineAndTheSummaryShowTheTimeRecordedAndTheFilesSize) {
  std::ostringstream out;
  std::string asked;
  ProgressView view(out, true, [&](const std::string& path) -> std::optional<std::uint64_t> {
    asked = path;
    return 3000;
  });
  view.Show(Block(ZEL5_STATE_RECORDING), Seconds(65.5));
  EXPECT_THAT(out.str(), HasSubstr("\r\x1b[KRecording  0:01:05  2.9 KiB  A 0  B 0  out/take.wav"));
  EXPECT_EQ(asked, "out/take.wav");
  view.Finish(Block(ZEL5_STATE_STOPPED), true);
  EXPECT_THAT(out.str(), HasSubstr("\nSize:      3000 bytes (2.9 KiB)\n"));
}

TEST(ProgressView, OnATerminalALineOfItsOwnGoesOverTheLiveLine) {
  std::ostringstream out;
  ProgressView view(out, true, NoSize);
  view.Show(Block(ZEL5_STATE_RECORDING), Seconds(0.0));
  view.Linked(Host());
  EXPECT_THAT(out.str(),
              HasSubstr("\r\x1b[Kzel5-ctl: linked to /opt/host/zel5-host (process 4711)\n"));
  const std::size_t before = out.str().size();
  view.Finish(Block(ZEL5_STATE_FAILED), false);
  EXPECT_EQ(out.str().substr(before), "") << "nothing left to clear, no summary";
}

}  // namespace
}  // namespace zel5::ctl
