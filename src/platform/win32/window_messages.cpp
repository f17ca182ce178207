#include "platform/window_messages.h"

#include <windows.h>

namespace zel5::platform {
namespace {

// The system takes HWND_BROADCAST, and -1 too, for every top-level window
// of the desktop: a handle of no window must reach no one, not all.
bool IsWindowHandle(WindowHandle window) {
  return IsWindow(static_cast<HWND>(window)) != FALSE;
}

}  // namespace

bool IsLiveWindow(WindowHandle window) {
  return IsWindowHandle(window);
}

std::uintptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam, std::uint32_t timeoutMs) {
  DWORD_PTR result = 0;
  if (!IsWindowHandle(window) ||
      SendMessageTimeoutA(static_cast<HWND>(window), message, wParam, lParam, SMTO_ABORTIFHUNG,
                          timeoutMs, &result) == 0) {
    return 0;
  }
  return result;
}

void PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  if (!IsWindowHandle(window)) {
    return;
  }
  PostMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace zel5::platform
