// The other process of the transport tests. Its first argument picks what
// it stands for:
//   window               a plain window answering the messages of
//                        peer_protocol.h; prints its handle, runs until kQuit
//   controller LINKID    a controller endpoint; prints its handle, waits for
//                        MSG_LINK_CLOSED, then prints what it saw
//   memory               a readable page followed by an inaccessible one;
//                        prints the page's address and size, and at the end
//                        of its input the page's first bytes
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/controller_endpoint.h"
#include "platform/message_window.h"
#include "support/peer_lines.h"
#include "transport/guarded_page.h"
#include "transport/peer_protocol.h"

namespace zel5::transport::testing {
namespace {

using test::Hex;
using test::PrintLine;

int RunWindow() {
  platform::MessageWindow* self = nullptr;
  std::uintptr_t next = 0;
  bool outOfOrder = false;
  std::uintptr_t late = 0;
  const auto window = platform::MessageWindow::Create(
      [&](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) -> std::uintptr_t {
        switch (message) {
          case kEcho:
            return Echo(message, wParam, lParam);
          case kSequence:
            outOfOrder = outOfOrder || wParam != next;
            ++next;
            return 0;
          case kSequenceCount:
            return outOfOrder ? kOutOfOrder : next;
          case kLate:
            return ++late;
          case kLateCount:
            return late;
          case kWhoSent:
            return self->SenderProcessId();
          case kQuit:
            self->Stop();
            return 1;
          default:
            return 0;
        }
      });
  if (!window) {
    return 2;
  }
  self = window.get();
  PrintLine(Hex(reinterpret_cast<std::uintptr_t>(window->Handle())));
  window->Run();
  return 0;
}

int RunController(std::int32_t linkId) {
  const auto endpoint = controller::ControllerEndpoint::Create();
  if (!endpoint) {
    return 2;
  }
  endpoint->Block().Store(&ControlBlock::linkId, linkId);
  endpoint->Block().SetText(&ControlBlock::libraryPath, "peer-library");
  PrintLine(Hex(reinterpret_cast<std::uintptr_t>(endpoint->Window())));
  const bool closed = endpoint->WaitFor([](const controller::EndpointLog& log) {
    return !log.posts.empty() && log.posts.back().message == MSG_LINK_CLOSED;
  });
  const controller::EndpointLog log = endpoint->Log();
  for (const controller::Announcement& announcement : log.announcements) {
    const StreamAnnouncement& record = announcement.record;
    PrintLine("announce " + std::to_string(announcement.hostProcessId) + " " +
              std::to_string(record.format.nChannels) + " " +
              std::to_string(record.format.nSamplesPerSec) + " " +
              std::to_string(record.format.wBitsPerSample) + " " +
              std::to_string(record.newStream) + " " + record.hostPath);
  }
  for (const controller::PostedMessage& post : log.posts) {
    PrintLine("post " + std::to_string(post.message) + " " + std::to_string(post.wParam) + " " +
              std::to_string(post.block.state) + " " + std::to_string(post.block.counterA));
  }
  return closed ? 0 : 1;
}

int RunMemory() {
  const GuardedPage page = MakeGuardedPage();
  if (page.bytes == nullptr) {
    return 2;
  }
  std::uint8_t* bytes = page.bytes;
  for (std::size_t offset = 0; offset < page.size; ++offset) {
    bytes[offset] = Pattern(offset);
  }
  PrintLine(Hex(reinterpret_cast<std::uintptr_t>(bytes)) + " " + Hex(page.size));
  while (std::fgetc(stdin) != EOF) {
  }
  std::string dump;
  for (std::size_t offset = 0; offset < kDumpBytes; ++offset) {
    char text[4];
    std::snprintf(text, sizeof(text), "%02x", bytes[offset]);
    dump += text;
  }
  PrintLine(dump);
  return 0;
}

}  // namespace
}  // namespace zel5::transport::testing

int main(int argc, char** argv) {
  using namespace zel5::transport::testing;
  zel5::test::BeginPeerOutput();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "window") {
    return RunWindow();
  }
  if (mode == "controller" && argc > 2) {
    return RunController(static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10)));
  }
  if (mode == "memory") {
    return RunMemory();
  }
  std::fputs("usage: zel5_transport_peer window | controller LINKID | memory\n", stderr);
  return 64;
}
