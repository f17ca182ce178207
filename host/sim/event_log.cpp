#include "sim/event_log.h"

namespace zel5::host {

void EventLog::Line(const std::string& text) {
  const std::lock_guard<std::mutex> hold(lock_);
  out_ << "zel5-host: " << text << std::endl;
}

}  // namespace zel5::host
