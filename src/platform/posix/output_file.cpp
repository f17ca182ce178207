#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zel5::platform {

OutputFile CreateOutputFile(const std::string& path, bool replaceExisting, std::string* reason) {
  const int how = O_WRONLY | O_CREAT | O_CLOEXEC | (replaceExisting ? O_TRUNC : O_EXCL);
  const int fd = open(path.c_str(), how, 0666);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  OutputFile file(fdopen(fd, "wb"));
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(fd);
  }
  return file;
}

}  // namespace zel5::platform
