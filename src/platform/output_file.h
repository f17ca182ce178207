// A file that a recording writes: made new, so that no earlier recording is
// ever replaced by accident, or emptied when the user asked to replace it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zel5::platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for binary writing. Without replaceExisting the file must not
// exist yet: the check and the creation are one step of the system, so two
// writers racing for one name cannot both win. With it an existing file is
// emptied. Null when the system refuses, with its reason (such as "File
// exists") in *reason.
OutputFile CreateOutputFile(const std::string& path, bool replaceExisting, std::string* reason);

// Moves file to offset bytes from its start; false when the system refuses.
// Offsets past 2 GiB work too, where the C library's long is 32 bits.
bool SeekOutputFile(std::FILE* file, std::int64_t offset);

// The system's descriptor of file, for a library that writes through the
// descriptor itself rather than through the stream.
int OutputFileDescriptor(std::FILE* file);

// The file's size in bytes as the system has it, whoever wrote it; none
// when the system cannot say.
std::optional<std::uint64_t> OutputFileSize(std::FILE* file);

}  // namespace zel5::platform
