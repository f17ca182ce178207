#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace zel5::platform {
namespace {

// One reader at a time: the saved mode is what every exit path restores,
// from a crash too, so it lives in plain static storage.
DWORD savedMode = 0;
std::atomic<bool> modeChanged{false};
LPTOP_LEVEL_EXCEPTION_FILTER filterBefore = nullptr;

HANDLE Input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

void RestoreMode() {
  if (modeChanged.exchange(false)) {
    SetConsoleMode(Input(), savedMode);
  }
}

// A crash restores the console, then goes on as it would have.
LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS* exception) {
  RestoreMode();
  return filterBefore != nullptr ? filterBefore(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void RestoreAndRaise(int signal) {
  RestoreMode();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallExitRestores() {
  static const bool installed = [] {
    std::atexit(RestoreMode);
    filterBefore = SetUnhandledExceptionFilter(RestoreOnCrash);
    // abort() raises SIGABRT; a handler someone else set stays.
    if (std::signal(SIGABRT, RestoreAndRaise) != SIG_DFL) {
      std::signal(SIGABRT, SIG_DFL);
    }
    return true;
  }();
  static_cast<void>(installed);
}

// The character of a key press; 0 for presses that type none (Shift, the
// arrows) and for every other kind of console input.
char KeyOf(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) {
    return 0;
  }
  return record.Event.KeyEvent.uChar.AsciiChar;
}

}  // namespace

bool StdoutIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::unique_ptr<KeyReader> KeyReader::Start() {
  DWORD mode = 0;
  if (modeChanged.load() || GetConsoleMode(Input(), &mode) == 0) {
    return nullptr;
  }
  savedMode = mode;
  InstallExitRestores();
  // ENABLE_PROCESSED_INPUT stays, so Ctrl-C still reaches the console
  // handler instead of arriving as a key.
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  modeChanged.store(true);
  if (SetConsoleMode(Input(), mode) == 0) {
    modeChanged.store(false);
    return nullptr;
  }
  return std::unique_ptr<KeyReader>(new KeyReader());
}

KeyReader::~KeyReader() {
  RestoreMode();
}

std::optional<char> KeyReader::Read(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // INFINITE itself would never time out.
    const auto wait =
        static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, std::int64_t{INFINITE} - 1));
    if (WaitForSingleObject(Input(), wait) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    // Mouse, focus and key-up records are taken too, so that they do not
    // keep the input signalled.
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputA(Input(), &record, 1, &read) == 0 || read != 1) {
      return std::nullopt;
    }
    if (const char key = KeyOf(record); key != 0) {
      return key;
    }
  }
}

}  // namespace zel5::platform
