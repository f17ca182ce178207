#include "ctl/progress_view.h"

#include <charconv>
#include <string>
#include <utility>

#include "ctl/status_text.h"

namespace zel5::ctl {
namespace {

constexpr std::chrono::milliseconds kRedraw{250};
// Back to the line's start and clear it.
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

ProgressView::ProgressView(std::ostream& out, bool terminal, FileSizeOf sizeOf)
    : out_(out), terminal_(terminal), sizeOf_(std::move(sizeOf)) {}

void ProgressView::Waiting(Seconds wait) {
  char seconds[64];
  const auto end = std::to_chars(seconds, seconds + sizeof seconds, wait.count()).ptr;
  Print("zel5-ctl: waiting up to " + std::string(seconds, end) + " s for the plug-in");
}

void ProgressView::Linked(const controller::Announcement& announcement) {
  if (linked_) {
    return;
  }
  linked_ = true;
  Print("zel5-ctl: linked to " + FieldText(announcement.record.hostPath) + " (process " +
        std::to_string(announcement.hostProcessId) + ")");
}

void ProgressView::Show(const std::optional<ControlBlock>& published, Seconds recorded) {
  if (!published) {
    return;
  }
  const bool changed = shownState_ != published->state;
  shownState_ = published->state;
  if (!terminal_) {
    if (changed) {
      const bool details = published->state == ZEL5_STATE_RECORDING && !recordingShown_;
      recordingShown_ = recordingShown_ || details;
      Print(StateLine(*published, details));
    }
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (changed || now - drawn_ >= kRedraw) {
    drawn_ = now;
    liveLine_ = true;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(recorded);
    out_ << kClearLine
         << LiveStatus(*published, milliseconds.count(), sizeOf_(FieldText(published->outputFile)))
         << "   (p: pause/resume, q: stop)" << std::flush;
  }
}

void ProgressView::Finish(const std::optional<ControlBlock>& published, bool started) {
  if (terminal_) {
    if (liveLine_) {
      out_ << kClearLine;
    }
  } else {
    Show(published, Seconds(0.0));
  }
  if (published && started) {
    out_ << Summary(*published, sizeOf_(FieldText(published->outputFile)));
  }
  out_.flush();
}

void ProgressView::Print(const std::string& line) {
  if (liveLine_) {
    out_ << kClearLine;
    liveLine_ = false;
  }
  out_ << line << '\n' << std::flush;
}

}  // namespace zel5::ctl
