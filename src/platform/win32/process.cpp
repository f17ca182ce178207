#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace zel5::platform {
namespace {

// The longest path the system takes, in characters.
constexpr std::size_t kLongestPath = 32767;

// A handle on a process for one question, or why it could not be had.
class OpenedProcess {
 public:
  OpenedProcess(DWORD access, std::uint32_t id)
      : handle_(OpenProcess(access, FALSE, id)), error_(handle_ == nullptr ? GetLastError() : 0) {}
  ~OpenedProcess() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
    }
  }
  OpenedProcess(const OpenedProcess&) = delete;
  OpenedProcess& operator=(const OpenedProcess&) = delete;

  HANDLE handle() const { return handle_; }
  // Refused, not missing: the process exists.
  bool denied() const { return error_ == ERROR_ACCESS_DENIED; }

 private:
  HANDLE handle_;
  DWORD error_;
};

}  // namespace

std::uint32_t CurrentProcessId() {
  return GetCurrentProcessId();
}

std::string ExecutablePath(std::size_t maxLength) {
  // A path too long for the buffer is cut to fill it (with or without a
  // terminator, by Windows version) and reads as the buffer's size: one
  // character more than kept leaves the cut to us either way.
  const std::size_t kept = std::min(maxLength, kLongestPath);
  std::string path(kept + 1, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(std::min<std::size_t>(length, kept));
  return path;
}

bool ProcessRunning(std::uint32_t id) {
  // A process handle is signalled once the process has ended, however long
  // other handles keep its id taken.
  const OpenedProcess waitable(SYNCHRONIZE, id);
  if (waitable.handle() != nullptr) {
    return WaitForSingleObject(waitable.handle(), 0) == WAIT_TIMEOUT;
  }
  if (!waitable.denied()) {
    return false;
  }
  // Where waiting is refused, the exit code may still be read; a process
  // that ended with the code STILL_ACTIVE reads as running.
  const OpenedProcess queryable(PROCESS_QUERY_LIMITED_INFORMATION, id);
  if (queryable.handle() == nullptr) {
    return queryable.denied();
  }
  DWORD exitCode = 0;
  return GetExitCodeProcess(queryable.handle(), &exitCode) == FALSE || exitCode == STILL_ACTIVE;
}

}  // namespace zel5::platform
