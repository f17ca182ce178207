// The system's text for an error code, as a one-line reason: without the
// full stop and line break the system's messages end with, and the code's
// number where the system has no text for it. Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace zel5::platform {

inline std::string SystemMessage(DWORD error) {
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace zel5::platform
