#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// A recording may pass 4 GiB; fseeko's offsets must reach that far.
static_assert(sizeof(off_t) >= 8, "build with 64-bit file offsets");

bool SeekOutputFile(std::FILE* file, std::int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int OutputFileDescriptor(std::FILE* file) {
  return fileno(file);
}

std::optional<std::uint64_t> OutputFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zel5::platform
