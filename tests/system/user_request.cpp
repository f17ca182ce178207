// Makes the user request (pause or resume) of the zel5-ctl whose window is
// given, as SIGUSR1 does on Linux: Windows has no such signal, so the
// controller waits on a named event instead.
//
// Usage: zel5_user_request WINDOW (the handle as the registration holds it,
// "0x" and hex digits).

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

int Fail(const char* reason) {
  std::fprintf(stderr, "zel5_user_request: %s\n", reason);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return Fail("expects one window handle");
  }
  const std::string text = argv[1];
  std::size_t used = 0;
  std::uintptr_t value = 0;
  try {
    value = static_cast<std::uintptr_t>(std::stoull(text, &used, 16));
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.rfind("0x", 0) != 0 || used != text.size() || value == 0) {
    return Fail("not a window handle");
  }
  DWORD process = 0;
  if (GetWindowThreadProcessId(reinterpret_cast<HWND>(value), &process) == 0) {
    return Fail("no such window");
  }
  const std::string name = "Local\\zel5-signal-user-" + std::to_string(process);
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
  if (event == nullptr) {
    return Fail("the window's process takes no user request");
  }
  const BOOL set = SetEvent(event);
  CloseHandle(event);
  return set ? 0 : Fail("the request cannot be set");
}
