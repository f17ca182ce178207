/*
 * Runs zel5-host as a child whose standard output goes to a pipe the test reads and whose standard
 * error goes to a file. Wait reaps the child once and keeps its status; the destructor kills and
 * reaps a child not yet waited for. RunHost reads every line, waits, then reads the error file.
 */
#include "host/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zel5::host::testing {

HostProcess::HostProcess(const std::vector<std::string>& args, const std::string& stderrPath) {
  int pipeEnds[2];
  // O_CLOEXEC keeps both ends out of the child; the dup2 onto standard output gives the child a
  // copy of the write end without that flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipe for zel5-host");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> command{ZEL5_HOST_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets reads reach end of file once the child exits.
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error("cannot start zel5-host");
  }
  output_ = fdopen(pipeEnds[0], "r");
}

HostProcess::~HostProcess() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  std::fclose(output_);
}

// A last line without a newline is still returned; false comes only at end of file before any
// character.
bool HostProcess::ReadLine(std::string& line) {
  line.clear();
  int c = std::fgetc(output_);
  if (c == EOF) {
    return false;
  }
  for (; c != EOF && c != '\n'; c = std::fgetc(output_)) {
    line.push_back(static_cast<char>(c));
  }
  return true;
}

void HostProcess::Terminate() {
  kill(pid_, SIGTERM);
}

void HostProcess::SignalUser() {
  kill(pid_, SIGUSR1);
}

int HostProcess::Wait() {
  while (!reaped_) {
    int status = 0;
    const pid_t result = waitpid(pid_, &status, 0);
    if (result == pid_) {
      reaped_ = true;
      // A child ended by a signal reports -1.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (result < 0 && errno != EINTR) {
      reaped_ = true;
    }
  }
  return status_;
}

HostResult RunHost(const std::vector<std::string>& args, const std::string& stderrPath) {
  HostResult result;
  {
    // The scope ends the process object, reaping the child and closing the pipe, before the error
    // file is read.
    HostProcess host(args, stderrPath);
    for (std::string line; host.ReadLine(line);) {
      result.lines.push_back(line);
    }
    result.status = host.Wait();
  }
  std::ifstream err(stderrPath);
  std::ostringstream text;
  text << err.rdbuf();
  result.err = text.str();
  return result;
}

}  // namespace zel5::host::testing
