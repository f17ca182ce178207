#include "ctl/output_trouble.h"

#include <filesystem>
#include <system_error>

#include "platform/output_file.h"

namespace zel5::ctl {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string OutputTrouble(const std::string& path, bool force) {
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  if (IsFolder(file)) {
    return path + ": is a folder; choose another --out";
  }
  if (!folder.empty() && !IsFolder(folder)) {
    return path + ": the folder " + folder.string() + " does not exist; create it first";
  }
  if (force) {
    return "";
  }
  std::string reason;
  if (platform::OutputFile made = platform::CreateOutputFile(path, false, &reason)) {
    made.reset();
    std::error_code error;
    fs::remove(file, error);
    return "";
  }
  if (Exists(file)) {
    return path + ": " + reason + "; use --force to replace it, or another --out";
  }
  return path + ": " + reason;
}

}  // namespace zel5::ctl
