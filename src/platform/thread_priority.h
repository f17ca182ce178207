// The priority real audio hosts run the threads that hand buffers at.
#pragma once

#include <string>

namespace zel5::platform {

// Raises the calling thread to audio priority: SCHED_FIFO on Linux,
// THREAD_PRIORITY_TIME_CRITICAL on Windows. False when the system refuses
// (on Linux without root, CAP_SYS_NICE or an RLIMIT_RTPRIO that allows it),
// with the system's reason in *reason; the thread then runs as before.
// Threads it starts afterwards inherit the priority on Linux, except
// WorkerThread's (worker_thread.h). Any thread; allocates only a refusal's
// reason.
bool RaiseToAudioPriority(std::string* reason);

}  // namespace zel5::platform
