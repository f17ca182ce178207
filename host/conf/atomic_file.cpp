#include "conf/atomic_file.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/process.h"

namespace zel5::conf {
namespace {

// How often a replace is tried while a reader holds the file, a millisecond
// apart.
constexpr int kRenameAttempts = 200;
// How often a read is tried while another process replaces the file. Fewer:
// the plug-in reads on every host buffer while it is not linked, and a file
// that stays unopenable must not hold the host's audio up for long.
constexpr int kReadAttempts = 50;

// Unique among all writers: other processes differ in the id, threads of
// this one in the count.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> count{0};
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(platform::CurrentProcessId()) + "-" +
               std::to_string(count.fetch_add(1, std::memory_order_relaxed));
  return temporary;
}

bool WriteWhole(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  return !out.fail();
}

}  // namespace

bool ReplaceFile(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path temporary = TemporaryBeside(path);
  std::error_code error;
  if (WriteWhole(temporary, contents)) {
    // Windows refuses, as access denied, to replace a file that a reader
    // has open; readers hold it for a moment only, so the rename is tried
    // again for a while.
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
      std::filesystem::rename(temporary, path, error);
      if (!error) {
        return true;
      }
      if (error != std::errc::permission_denied) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::filesystem::remove(temporary, error);
  return false;
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  // While Windows replaces a file, opening it fails although it is there;
  // a missing file is given up on at once.
  for (int attempt = 1; !in.is_open() && attempt < kReadAttempts; ++attempt) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    in.open(path, std::ios::binary);
  }
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace zel5::conf
