// The terminal and process services zel5-ctl needs, tried on a pseudo
// terminal put in the place of standard input and output.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/process.h"

namespace zel5::platform {
namespace {

using std::chrono::milliseconds;

// A pseudo terminal standing in for one of this process's standard files
// while it lives.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(int replaced) : replaced_(replaced) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    follower_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    saved_ = dup(replaced_);
    if (follower_ >= 0 && saved_ >= 0) {
      dup2(follower_, replaced_);
    }
  }
  ~PseudoTerminal() {
    if (saved_ >= 0) {
      dup2(saved_, replaced_);
      close(saved_);
    }
    if (follower_ >= 0) {
      close(follower_);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }
  bool Ready() const { return follower_ >= 0 && saved_ >= 0; }
  void Type(char key) { ASSERT_EQ(write(master_, &key, 1), 1); }
  tcflag_t LocalFlags() const {
    termios mode{};
    tcgetattr(follower_, &mode);
    return mode.c_lflag;
  }

 private:
  int replaced_;
  int master_ = -1;
  int follower_ = -1;
  int saved_ = -1;
};

constexpr tcflag_t kCanonicalEcho = ICANON | ECHO;

TEST(Console, StdoutIsATerminalOnlyWhenItIsOne) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipeEnds[1], STDOUT_FILENO);
  const bool onPipe = StdoutIsTerminal();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_FALSE(onPipe);

  PseudoTerminal terminal(STDOUT_FILENO);
  ASSERT_TRUE(terminal.Ready());
  EXPECT_TRUE(StdoutIsTerminal());
}

TEST(Console, NoKeysWithoutATerminal) {
  const int saved = dup(STDIN_FILENO);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  const bool started = KeyReader::Start() != nullptr;
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
  EXPECT_FALSE(started);
}

TEST(Console, ReadsKeysAtOnceWithoutEchoAndRestoresTheTerminal) {
  PseudoTerminal terminal(STDIN_FILENO);
  ASSERT_TRUE(terminal.Ready());
  ASSERT_EQ(terminal.LocalFlags() & kCanonicalEcho, kCanonicalEcho);
  {
    const auto keys = KeyReader::Start();
    ASSERT_TRUE(keys);
    EXPECT_EQ(terminal.LocalFlags() & kCanonicalEcho, 0u);
    EXPECT_NE(terminal.LocalFlags() & ISIG, 0u) << "Ctrl-C still interrupts";
    EXPECT_FALSE(KeyReader::Start()) << "one reader at a time";
    EXPECT_EQ(keys->Read(milliseconds(0)), std::nullopt);
    terminal.Type('p');
    terminal.Type('q');
    EXPECT_EQ(keys->Read(milliseconds(2000)), 'p') << "no Enter needed";
    EXPECT_EQ(keys->Read(milliseconds(2000)), 'q');
    EXPECT_EQ(keys->Read(milliseconds(10)), std::nullopt);
  }
  EXPECT_EQ(terminal.LocalFlags() & kCanonicalEcho, kCanonicalEcho);
  EXPECT_TRUE(KeyReader::Start()) << "a new reader after the last one went";
}

// A child that leaves with its reader alive: the terminal is restored all
// the same.
struct Leaving {
  const char* name;
  std::function<void()> how;
};

void PrintTo(const Leaving& leaving, std::ostream* out) {
  *out << leaving.name;
}

class LeavingWithAReader : public ::testing::TestWithParam<Leaving> {};

TEST_P(LeavingWithAReader, RestoresTheTerminal) {
  PseudoTerminal terminal(STDIN_FILENO);
  ASSERT_TRUE(terminal.Ready());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::unique_ptr<KeyReader> keys = KeyReader::Start();
    if (!keys) {
      _exit(3);
    }
    GetParam().how();
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no reader in the child";
  EXPECT_EQ(terminal.LocalFlags() & kCanonicalEcho, kCanonicalEcho);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingWithAReader,
                         ::testing::Values(Leaving{"Exit", [] { std::exit(0); }},
                                           Leaving{"Quit", [] { raise(SIGQUIT); }},
                                           Leaving{"HangUp", [] { raise(SIGHUP); }},
                                           Leaving{"Abort", [] { std::abort(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessRunning, ThisOneRunsAnEndedOneDoesNot) {
  EXPECT_TRUE(ProcessRunning(CurrentProcessId()));
  EXPECT_TRUE(ProcessRunning(1)) << "init runs, though not ours to signal";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(0);
  }
  // Ended but not reaped: a zombie is not running.
  for (int i = 0; i < 500 && ProcessRunning(static_cast<std::uint32_t>(child)); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_FALSE(ProcessRunning(static_cast<std::uint32_t>(child)));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(ProcessRunning(static_cast<std::uint32_t>(child)));
}

TEST(ProcessRunning, IdsThatNameNoSingleProcess) {
  for (const std::uint32_t id : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(ProcessRunning(id)) << id;
  }
}

}  // namespace
}  // namespace zel5::platform
