#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace zel5::platform {
namespace {

std::runtime_error Refused(const std::string& program, int error) {
  return std::runtime_error("cannot start " + program + ": " + std::strerror(error));
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Close-on-exec ends numbered 3 or above, so that placing them at 0 and 1
// in the child never overwrites one with the other.
Pipe MakePipe(const std::string& program) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw Refused(program, errno);
  }
  for (int& end : ends) {
    if (end < 3) {
      const int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
      close(end);
      end = moved;
    }
  }
  Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  if (!pipe.read.Valid() || !pipe.write.Valid()) {
    throw Refused(program, EMFILE);
  }
  return pipe;
}

// The child between fork and exec, where only async-signal-safe calls are
// allowed. An exec that fails writes its errno to report.
[[noreturn]] void BecomeProgram(char* const* argv, pid_t parent, int input, int output,
                                int report) {
  // The signal goes when the starting thread ends; a parent that ended
  // before the call is seen by the changed parent id.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
    _exit(127);
  }
  // Masks survive exec; a program starts with every signal let through.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(input, STDIN_FILENO) >= 0 && dup2(output, STDOUT_FILENO) >= 0) {
    execv(argv[0], argv);
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof(error));
  _exit(127);
}

// A write to a pipe that no one reads raises SIGPIPE, which would end this
// process: it is held back on this thread meanwhile and taken away if the
// write raised it.
bool WriteAll(int fd, const void* data, std::size_t size) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

  const auto* bytes = static_cast<const char*>(data);
  bool broken = false;
  while (size > 0 && !broken) {
    const ssize_t written = write(fd, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      broken = true;
    }
  }
  if (broken && !alreadyPending) {
    const timespec now{};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return !broken;
}

}  // namespace

struct ChildProcess::Impl {
  pid_t pid = -1;
  bool reaped = false;
  bool paused = false;
  int exitCode = -1;
  UniqueFd input;
  UniqueFd output;

  void Reaped(int status) {
    reaped = true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    throw std::invalid_argument("a child process needs a program to run");
  }
  const std::string& program = arguments[0];
  Pipe input = MakePipe(program);
  Pipe output = MakePipe(program);
  Pipe report = MakePipe(program);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    throw Refused(program, errno);
  }
  if (pid == 0) {
    BecomeProgram(argv.data(), parent, input.read.Get(), output.write.Get(), report.write.Get());
  }
  report.write = UniqueFd();
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report.read.Get(), &error, sizeof(error));
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw Refused(program, error);
  }
  auto impl = std::make_unique<Impl>();
  impl->pid = pid;
  impl->input = std::move(input.write);
  impl->output = std::move(output.read);
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ChildProcess::~ChildProcess() {
  Kill();
}

std::uint32_t ChildProcess::Id() const {
  return static_cast<std::uint32_t>(impl_->pid);
}

std::size_t ChildProcess::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(impl_->output.Get(), buffer, size);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}

bool ChildProcess::Write(const void* data, std::size_t size) {
  return impl_->input.Valid() && WriteAll(impl_->input.Get(), data, size);
}

void ChildProcess::CloseInput() {
  impl_->input = UniqueFd();
}

void ChildProcess::Pause() {
  // A stopped child reports no second stop to wait for.
  if (impl_->paused || impl_->reaped || kill(impl_->pid, SIGSTOP) != 0) {
    return;
  }
  impl_->paused = true;
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(impl_->pid, &status, WUNTRACED);
  } while (result < 0 && errno == EINTR);
  if (result == impl_->pid && !WIFSTOPPED(status)) {
    impl_->Reaped(status);
  }
}

void ChildProcess::Resume() {
  if (impl_->paused && !impl_->reaped) {
    kill(impl_->pid, SIGCONT);
  }
  impl_->paused = false;
}

void ChildProcess::Kill() {
  // Once reaped, the id may already belong to another process.
  if (!impl_->reaped) {
    kill(impl_->pid, SIGKILL);
  }
  Wait();
}

int ChildProcess::Wait() {
  while (!impl_->reaped) {
    int status = 0;
    const pid_t result = waitpid(impl_->pid, &status, 0);
    if (result == impl_->pid) {
      impl_->Reaped(status);
    } else if (result < 0 && errno != EINTR) {
      impl_->reaped = true;
    }
  }
  return impl_->exitCode;
}

}  // namespace zel5::platform
