// A controller in this process whose control block and replies come from
// the fuzzer: any linkId, state and command, texts without a NUL, replies of
// 0, a process id that fits no process, a block that cannot be read whole,
// an extension with any marker, requests and mix format.
// The link connects, polls, starts, pumps, pauses and stops against the
// test encoder library; after every step its copy must stay consistent and
// a closed link must leave nothing behind.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/controller_link.h"
#include "encoders/test_encoder/test_encoder_settings.h"
#include "fuzz_check.h"
#include "platform/message_window.h"
#include "platform/process.h"
#include "support/fake_host_configuration.h"
#include "support/fake_host_stream.h"
#include "transport/scratch_runtime.h"

namespace zel5::fuzz {
namespace {

// The controller's side, made once per process: a window answering on its
// own thread with the replies the current input chose, a control block,
// and one more block that ends where readable memory ends.
class Controller {
 public:
  Controller() {
    window_ = platform::MessageWindow::Create(
        [this](std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::uintptr_t {
          switch (message) {
            case MSG_QUERY_PROCESS:
              return processReply.load();
            case MSG_ANNOUNCE:
              return blockReply.load();
            default:
              return 0;
          }
        });
    if (window_ != nullptr) {
      loop_ = std::thread([this] { window_->Run(); });
    }
    // Two pages, the second one unreadable: a block placed against it can
    // be read only in part.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED && mprotect(static_cast<char*>(pages) + page, page, PROT_NONE) == 0) {
      cutBlock_ = reinterpret_cast<std::uintptr_t>(pages) + page - sizeof(ControlBlock) / 2;
    }
    output_ = runtime_.Directory().parent_path() / "out";
    std::filesystem::create_directories(output_);
  }
  ~Controller() {
    if (window_ != nullptr) {
      window_->Stop();
      loop_.join();
    }
  }

  bool Ready() const { return window_ != nullptr && cutBlock_ != 0; }
  WindowHandle Window() const { return window_->Handle(); }
  std::uintptr_t BlockAddress() const { return reinterpret_cast<std::uintptr_t>(&block); }
  std::uintptr_t CutBlockAddress() const { return cutBlock_; }
  const std::filesystem::path& Output() const { return output_; }

  ControlBlock block{};
  std::atomic<std::uintptr_t> processReply{0};
  std::atomic<std::uintptr_t> blockReply{0};

 private:
  transport::testing::ScratchRuntime runtime_;
  std::unique_ptr<platform::MessageWindow> window_;
  std::thread loop_;
  std::uintptr_t cutBlock_ = 0;
  std::filesystem::path output_;
};

Controller& TheController() {
  static Controller controller;
  return controller;
}

class FuzzStream final : public test::FakeHostStream {
 public:
  using FakeHostStream::FakeHostStream;
};

// A text of letters only, so that no name reaches outside the scratch
// folder or names a library of the system; it fills the field without a NUL
// when long enough.
void FillText(FuzzedDataProvider& data, char (&field)[ZEL5_TEXT_FIELD], const std::string& prefix) {
  std::string text = prefix;
  const auto length = data.ConsumeIntegralInRange<std::size_t>(0, ZEL5_TEXT_FIELD);
  while (text.size() < length) {
    text += static_cast<char>('a' + data.ConsumeIntegralInRange<int>(0, 25));
  }
  const std::size_t kept = std::min(text.size(), sizeof field);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), kept);
}

class Harness {
 public:
  Harness(FuzzedDataProvider& data, Controller& controller)
      : data_(data), controller_(controller), link_(host_.windows) {
    controller_.block = ControlBlock{};
    MakeStream(44100, 2);
  }

  void Step() {
    switch (data_.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:
        ChooseReplies();
        break;
      case 1:
        ChangeBlock();
        break;
      case 2:
        ChooseStart();
        break;
      case 3:
        link_.Connect(*stream_);
        break;
      case 4:
        link_.Pump();
        break;
      case 5:
        if (const auto mixer = link_.Mixer()) {
          mixer->AddStreamData(*stream_);
        }
        break;
      case 6:
        link_.StopRecording();
        break;
      case 7:
        ChangeExtension();
        break;
      default:
        link_.Disconnect();
        break;
    }
    Check();
  }

  void Finish() {
    link_.Disconnect();
    Check();
  }

 private:
  void ChooseReplies() {
    host_.windows.window =
        data_.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : controller_.Window();
    const std::array<std::uintptr_t, 4> processes{
        platform::CurrentProcessId(), 0, std::uintptr_t{0x7FFFFFF0},
        std::uintptr_t{0xFFFFFFFFu} + 1 + platform::CurrentProcessId()};
    controller_.processReply = data_.PickValueInArray(processes);
    const std::array<std::uintptr_t, 4> blocks{controller_.BlockAddress(), 0, 64,
                                               controller_.CutBlockAddress()};
    controller_.blockReply = data_.PickValueInArray(blocks);
  }

  void ChangeBlock() {
    ControlBlock& block = controller_.block;
    const std::array<std::int32_t, 6> small{0, 1, 2, 3, 4, -1};
    block.linkId =
        data_.ConsumeBool() ? data_.PickValueInArray(small) : data_.ConsumeIntegral<std::int32_t>();
    block.state =
        data_.ConsumeBool() ? data_.PickValueInArray(small) : data_.ConsumeIntegral<std::int32_t>();
    block.command =
        data_.ConsumeBool() ? data_.PickValueInArray(small) : data_.ConsumeIntegral<std::int32_t>();
  }

  void ChangeExtension() {
    ControlExtension& extension = controller_.block.extension;
    const std::array<std::uint32_t, 3> magics{ZEL5_EXTENSION_MAGIC, ZEL5_EXTENSION_MAGIC, 0};
    extension.magic = data_.PickValueInArray(magics);
    extension.version = data_.ConsumeIntegralInRange<std::uint32_t>(0, 3);
    extension.requests = data_.ConsumeBool() ? data_.ConsumeIntegralInRange<std::uint32_t>(0, 3)
                                             : data_.ConsumeIntegral<std::uint32_t>();
    const std::array<std::uint32_t, 8> rates{
        0,     ZEL5_MIX_RATE_LOWEST - 1, ZEL5_MIX_RATE_LOWEST,      8000,
        48000, ZEL5_MIX_RATE_HIGHEST,    ZEL5_MIX_RATE_HIGHEST + 1, 0xFFFFFFFFu};
    extension.mixRate = data_.PickValueInArray(rates);
    extension.mixChannels = data_.ConsumeIntegralInRange<std::uint32_t>(0, 3);
    extension.granted = data_.ConsumeIntegral<std::uint32_t>();
    extension.refused = data_.ConsumeIntegral<std::uint32_t>();
  }

  void ChooseStart() {
    ControlBlock& block = controller_.block;
    test_encoder::Settings settings{};
    const std::array<std::int32_t, 4> providers{1, 2, 3, 0};
    settings.providerId = data_.PickValueInArray(providers);
    settings.behaviour = static_cast<test_encoder::Behaviour>(data_.ConsumeIntegralInRange(0, 13));
    settings.exception =
        static_cast<test_encoder::ExceptionKind>(data_.ConsumeIntegralInRange(0, 1));
    FillText(data_, settings.name, "");
    test_encoder::Store(settings, block.encoderSettings);
    FillText(data_, block.outputFile, (controller_.Output() / "t").string());
    FillText(data_, block.encoderName, "");
    FillText(data_, block.errorText, "");
    switch (data_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        FillText(data_, block.libraryPath, "");
        break;
      case 1:
        FillText(data_, block.libraryPath, (controller_.Output() / "none").string());
        break;
      default:
        FillText(data_, block.libraryPath, ZEL5ENC_TEST_LIBRARY);
        break;
    }
    // The stream that connects fixes the mix format.
    const std::array<std::uint32_t, 5> rates{44100, 8000, 48000, 1, 0};
    MakeStream(data_.PickValueInArray(rates), data_.ConsumeIntegralInRange(1, 2));
  }

  void MakeStream(std::uint32_t rate, std::int32_t channels) {
    stream_.emplace(1, rate, channels);
    stream_->SetBlock(std::vector<double>(64, 0.5), std::vector<double>(64, -0.5));
  }

  void Check() {
    const ControlBlock& copy = link_.copy();
    if (!link_.IsConnected()) {
      // A closed link keeps nothing: no mixer, an empty copy.
      ZEL5_FUZZ_CHECK(link_.Mixer() == nullptr);
      ZEL5_FUZZ_CHECK(copy.state == ZEL5_STATE_IDLE && copy.linkId == 0);
      return;
    }
    ZEL5_FUZZ_CHECK(copy.state >= ZEL5_STATE_IDLE && copy.state <= ZEL5_STATE_PAUSED);
    ZEL5_FUZZ_CHECK(copy.command == ZEL5_COMMAND_NONE);
    const ControlExtension& answer = copy.extension;
    if (answer.magic == ZEL5_EXTENSION_MAGIC && answer.version >= 1) {
      // What the link answers is whole: granted and refused apart, nothing
      // granted that the plug-in does not know, the mix format the one in
      // use, and one asked for only when granted.
      ZEL5_FUZZ_CHECK(answer.pluginVersion == ZEL5_EXTENSION_VERSION);
      ZEL5_FUZZ_CHECK((answer.granted & answer.refused) == 0);
      ZEL5_FUZZ_CHECK((answer.granted & ~std::uint32_t{ZEL5_REQUEST_KNOWN}) == 0);
      if (const auto mixer = link_.Mixer()) {
        const WAVEFORMATEX mix = mixer->GetMixFormat();
        ZEL5_FUZZ_CHECK(std::memcmp(&mix, &answer.mixFormat, sizeof mix) == 0);
        if ((answer.granted & ZEL5_REQUEST_MIX_FORMAT) != 0) {
          ZEL5_FUZZ_CHECK(mix.nSamplesPerSec == answer.mixRate &&
                          mix.nChannels == answer.mixChannels);
        }
      }
    }
    if (copy.state != ZEL5_STATE_IDLE) {
      // A started recording has an encoder's name and a name it opened.
      ZEL5_FUZZ_CHECK(std::memchr(copy.encoderName, '\0', sizeof copy.encoderName) != nullptr);
      ZEL5_FUZZ_CHECK(std::memchr(copy.outputFile, '\0', sizeof copy.outputFile) != nullptr);
      ZEL5_FUZZ_CHECK(link_.Mixer() != nullptr);
    }
  }

  FuzzedDataProvider& data_;
  Controller& controller_;
  test::FakeHostConfiguration host_;
  ControllerLink link_;
  std::optional<FuzzStream> stream_;
};

}  // namespace
}  // namespace zel5::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  zel5::fuzz::Controller& controller = zel5::fuzz::TheController();
  if (!controller.Ready()) {
    return 0;
  }
  FuzzedDataProvider data(bytes, size);
  {
    zel5::fuzz::Harness harness(data, controller);
    for (int step = 0; step < 32 && data.remaining_bytes() > 0; ++step) {
      harness.Step();
    }
    harness.Finish();
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(controller.Output(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}
