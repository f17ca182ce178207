// A process of another user may not open this one's memory. POSIX only: it
// becomes the unprivileged user, which takes root, and Windows decides by
// the opener's rights alone (process_memory.h).
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/process.h"
#include "platform/process_memory.h"

namespace zel5::transport::testing {
namespace {

// What the other user's process reports by its exit code.
constexpr int kDenied = 0;
constexpr int kOpened = 1;
constexpr int kNoUser = 2;

TEST(ProcessHandle, AnotherUserCannotOpenThisProcess) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to start a process of another user";
  }
  const std::uint32_t self = platform::CurrentProcessId();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(kNoUser);
    }
    _exit(platform::ProcessHandle::Open(self) ? kOpened : kDenied);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDenied) << "1: opened, 2: could not become the user";
}

}  // namespace
}  // namespace zel5::transport::testing
