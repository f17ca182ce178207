#include "platform/window_messages.h"

#include <windows.h>

namespace zel5::platform {

bool IsLiveWindow(WindowHandle window) {
  return IsWindow(static_cast<HWND>(window)) != FALSE;
}

std::uintptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam, std::uint32_t timeoutMs) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(static_cast<HWND>(window), message, wParam, lParam, SMTO_ABORTIFHUNG,
                          timeoutMs, &result) == 0) {
    return 0;
  }
  return result;
}

void PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  PostMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace zel5::platform
