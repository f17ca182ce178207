#include "platform/process.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace zel5::platform {

std::uint32_t CurrentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

std::string ExecutablePath(std::size_t maxLength) {
  std::vector<char> path(PATH_MAX);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) {
    return {};
  }
  std::string result(path.data(), static_cast<std::size_t>(length));
  if (result.size() > maxLength) {
    result.resize(maxLength);
  }
  return result;
}

bool ProcessRunning(std::uint32_t id) {
  // Ids that kill would read as a process group, or as every process.
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) {
    return false;
  }
  if (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) {
    return false;
  }
  // A zombie still answers kill. Its state follows the last ')' of its
  // stat line, since the command name in parentheses may hold anything.
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace zel5::platform
