// What zel5-ctl shows on stdout while it records: on a terminal one status
// line redrawn in place, otherwise one line per change of state, each
// flushed at once for whoever reads them; and the summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "ctl/record_session.h"
#include "link/controller_endpoint.h"
#include "zel5/control_protocol.h"

namespace zel5::ctl {

// The size of the file at a path, or none when it cannot be read.
using FileSizeOf = std::function<std::optional<std::uint64_t>(const std::string& path)>;

class ProgressView {
 public:
  // sizeOf is asked for the output file's size on each redraw and at the
  // end.
  ProgressView(std::ostream& out, bool terminal, FileSizeOf sizeOf);

  void Waiting(Seconds wait);
  // Said once, for the first host that links.
  void Linked(const controller::Announcement& announcement);
  // The block as last published, if any: a line when its state changed, or
  // on a terminal a redraw about four times a second, with the time
  // recorded so far (pauses not counted).
  void Show(const std::optional<ControlBlock>& published, Seconds recorded);
  // The last change, then the summary of a recording that started.
  void Finish(const std::optional<ControlBlock>& published, bool started);

 private:
  void Print(const std::string& line);

  std::ostream& out_;
  const bool terminal_;
  const FileSizeOf sizeOf_;
  bool linked_ = false;
  bool recordingShown_ = false;
  bool liveLine_ = false;
  std::optional<std::int32_t> shownState_;
  std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace zel5::ctl
