#include "platform/runtime_directory.h"

#include <windows.h>

#include <string>

namespace zel5::platform {
namespace {

// Wide, since the path is wide on Windows and a user's profile path may hold
// characters outside the ANSI code page.
std::wstring Variable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

// %LOCALAPPDATA% lies in the user's profile, whose access list lets in only
// the user (and the system and administrators): the directory in it is
// private to the user already. It is read from the environment, which every
// logon sets, since SHGetKnownFolderPath would bring shell32 and ole32 into
// every program of the platform layer. ZEL5_RUNTIME_DIR has no fallback, so that an
// isolated caller never reaches the shared directory.
std::filesystem::path Location() {
  if (const std::wstring base = Variable(L"ZEL5_RUNTIME_DIR"); !base.empty()) {
    return std::filesystem::path(base) / L"zel5";
  }
  if (const std::wstring base = Variable(L"LOCALAPPDATA"); !base.empty()) {
    return std::filesystem::path(base) / L"zel5";
  }
  return {};
}

// A link to somewhere else is refused rather than followed.
bool PlainDirectory(const std::filesystem::path& directory) {
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

std::filesystem::path RuntimeDirectory() {
  const std::filesystem::path directory = Location();
  if (directory.empty()) {
    return {};
  }
  if (CreateDirectoryW(directory.c_str(), nullptr) == FALSE &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return {};
  }
  return PlainDirectory(directory) ? directory : std::filesystem::path{};
}

}  // namespace zel5::platform
