#include "platform/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/system_message.h"

namespace zel5::platform {

OutputFile CreateOutputFile(const std::string& path, bool replaceExisting, std::string* reason) {
  // CREATE_NEW fails on an existing file in the same step that creates it.
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  replaceExisting ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = SystemMessage(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *reason = "no file descriptor left";
    CloseHandle(handle);
    return nullptr;
  }
  OutputFile file(_fdopen(fd, "wb"));
  if (file == nullptr) {
    *reason = "no stream left";
    _close(fd);
  }
  return file;
}

bool SeekOutputFile(std::FILE* file, std::int64_t offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0;
}

int OutputFileDescriptor(std::FILE* file) {
  return _fileno(file);
}

std::optional<std::uint64_t> OutputFileSize(std::FILE* file) {
  const __int64 size = _filelengthi64(_fileno(file));
  if (size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size);
}

}  // namespace zel5::platform
