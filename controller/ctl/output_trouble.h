// Why an output file cannot be made, as the system says it, for a start
// that failed to open its encoder: the plug-in's text names the encoder,
// not the cause.
#pragma once

#include <string>

namespace zel5::ctl {

// One line naming path and the system's reason, with what to do about it
// ("File exists; use --force to replace it, or another --out"); empty when
// the file can be made after all. Without `force` it finds out by making
// the file exclusively and removing it at once, which never touches an
// existing file; with `force` an existing file is never opened, and only a
// missing folder or a folder in the file's place is told.
std::string OutputTrouble(const std::string& path, bool force);

}  // namespace zel5::ctl
