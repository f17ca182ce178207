// A controller whose start the plug-in takes where a test wants it:
//   connect  the command is in the block before the plug-in links, so the
//            connect's own poll takes it and the recording begins with the
//            first stream's first buffer (the plug-in's tests do the same);
//   pump     the command is written a moment after the announcement, once
//            the connect's poll and the pump of the same buffer call have
//            passed, so a pump half a second later takes it.
// zel5-ctl writes its start from the endpoint's announce hook, before it
// answers, so its start is always taken inside the connect.
//
// Usage: zel5_start_controller connect|pump LIBRARY PROVIDER OUTPUT
//
// Takes the encoder library, its provider id and the output file without
// its extension (both paths made absolute, as zel5-ctl makes them). Prints
// "waiting" once its window is registered, then "Recording", "Stopped" and
// "Failed" as the plug-in publishes them, and exits 0 when the plug-in
// closes the link after Stopped; 1 when the link closes otherwise or the
// plug-in is silent for a minute; 2 on a bad argument. Runs on its main
// thread, beside the endpoint's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "ctl/status_text.h"
#include "encoder_settings_fields.h"
#include "link/controller_endpoint.h"
#include "support/peer_lines.h"
#include "zel5/encoder_api.h"

namespace {

using zel5::controller::ControllerEndpoint;
using zel5::controller::EndpointLog;
using zel5::test::PrintLine;

// Ours in the block, so that MSG_LINK_CLOSED for a link that never came up
// (link id 0) is told from ours.
constexpr std::int32_t kLinkId = 1;
// Longer than any wait for the host to start under an emulator; the plug-in
// publishes twice a second while it records.
constexpr std::chrono::seconds kPatience{60};
// The connect polls right after the answer, and the pump of the same buffer
// call right after that; the next pump is half a second later.
constexpr std::chrono::milliseconds kPastTheConnect{200};

int Usage(const char* reason) {
  std::fprintf(stderr, "zel5_start_controller: %s\n", reason);
  std::fputs("usage: zel5_start_controller connect|pump LIBRARY PROVIDER OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zel5::test::BeginPeerOutput();
  if (argc != 5) {
    return Usage("expects four arguments");
  }
  const std::string where = argv[1];
  if (where != "connect" && where != "pump") {
    return Usage("the start is taken at connect or pump");
  }
  zel5::encoders::EncoderSettingsFields fields;
  try {
    fields.providerId = static_cast<std::uint32_t>(std::stoul(argv[3]));
  } catch (const std::exception&) {
    return Usage("PROVIDER is not a number");
  }
  const auto endpoint = ControllerEndpoint::Create();
  if (!endpoint) {
    std::fputs("zel5_start_controller: cannot register the controller window\n", stderr);
    return 1;
  }
  zel5::controller::SharedBlock& block = endpoint->Block();
  std::uint8_t settings[ZEL5_ENCODER_SETTINGS_SIZE] = {};
  zel5::encoders::WriteEncoderSettings(fields, settings);
  block.Store(&ControlBlock::linkId, kLinkId);
  block.SetEncoderSettings(settings);
  block.SetText(&ControlBlock::libraryPath, std::filesystem::absolute(argv[2]).string());
  block.SetText(&ControlBlock::outputFile, std::filesystem::absolute(argv[4]).string());
  // Last, after everything the start reads: the plug-in may read the block
  // at any moment.
  bool commanded = where == "connect";
  if (commanded) {
    block.Store(&ControlBlock::command, ZEL5_COMMAND_START);
  }
  PrintLine("waiting");

  std::int32_t shown = ZEL5_STATE_IDLE;
  for (;;) {
    const EndpointLog log = endpoint->Take(kPatience);
    if (log.announcements.empty() && log.posts.empty()) {
      std::fputs("zel5_start_controller: nothing from the plug-in for a minute\n", stderr);
      return 1;
    }
    if (!commanded && !log.announcements.empty()) {
      std::this_thread::sleep_for(kPastTheConnect);
      block.Store(&ControlBlock::command, ZEL5_COMMAND_START);
      commanded = true;
    }
    for (const zel5::controller::PostedMessage& post : log.posts) {
      if (post.message == MSG_LINK_CLOSED) {
        return shown == ZEL5_STATE_STOPPED ? 0 : 1;
      }
      if (post.block.state != shown) {
        shown = post.block.state;
        PrintLine(zel5::ctl::StateName(shown));
      }
    }
  }
}
