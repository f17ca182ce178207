#include "platform/thread_priority.h"

#include <windows.h>

#include "platform/win32/system_message.h"

namespace zel5::platform {

// The highest level of the process's priority class, which needs no right
// of its own: 15 in a normal process, where only the real-time class lies
// above.
bool RaiseToAudioPriority(std::string* reason) {
  if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) == FALSE) {
    *reason = SystemMessage(GetLastError());
    return false;
  }
  return true;
}

}  // namespace zel5::platform
