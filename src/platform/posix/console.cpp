#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace zel5::platform {
namespace {

// One reader at a time: the saved mode is what every exit path restores,
// from a signal handler too, so it lives in plain static storage.
termios savedMode;
std::atomic<bool> modeChanged{false};

constexpr std::array<int, 7> kFatalSignals = {SIGHUP, SIGQUIT, SIGABRT, SIGSEGV,
                                              SIGBUS, SIGFPE,  SIGILL};

void RestoreMode() {
  if (modeChanged.exchange(false)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  }
}

// Restores the terminal, then lets the signal do what it would have done.
void RestoreAndRaise(int signal) {
  RestoreMode();
  raise(signal);
}

void InstallExitRestores() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    std::atexit(RestoreMode);
    for (const int signal : kFatalSignals) {
      struct sigaction now {};
      struct sigaction before {};
      if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) {
        continue;  // someone else handles it
      }
      now.sa_handler = RestoreAndRaise;
      now.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigemptyset(&now.sa_mask);
      sigaction(signal, &now, nullptr);
    }
  });
}

}  // namespace

bool StdoutIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

std::unique_ptr<KeyReader> KeyReader::Start() {
  if (modeChanged.load() || isatty(STDIN_FILENO) != 1) {
    return nullptr;
  }
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) {
    return nullptr;
  }
  savedMode = mode;
  InstallExitRestores();
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  modeChanged.store(true);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
    modeChanged.store(false);
    return nullptr;
  }
  return std::unique_ptr<KeyReader>(new KeyReader());
}

KeyReader::~KeyReader() {
  RestoreMode();
}

std::optional<char> KeyReader::Read(std::chrono::milliseconds timeout) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const auto wait = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      timeout.count(), 0, std::numeric_limits<int>::max()));
  if (poll(&input, 1, wait) != 1 || (input.revents & POLLIN) == 0) {
    return std::nullopt;
  }
  char key = 0;
  if (read(STDIN_FILENO, &key, 1) != 1) {
    return std::nullopt;
  }
  return key;
}

}  // namespace zel5::platform
