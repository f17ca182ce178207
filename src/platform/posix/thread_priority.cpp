#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

namespace zel5::platform {
namespace {

// The middle of SCHED_FIFO's 1 to 99: above what rtkit grants a desktop's
// audio threads (20 at most by default), so none of theirs delays ours, and
// not above a real-time kernel's interrupt threads (50) or the kernel's own
// per-core threads (99), which must still run.
constexpr int kAudioPriority = 50;

}  // namespace

bool RaiseToAudioPriority(std::string* reason) {
  sched_param param{};
  param.sched_priority = kAudioPriority;
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  if (error != 0) {
    *reason = std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace zel5::platform
