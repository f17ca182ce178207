// The program that the child-process tests start. Its first argument picks
// what it does:
//   echo            copies its input to its output until the input ends
//   exit CODE       ends at once with CODE
//   arguments ...   writes each further argument followed by a NUL byte
//   idle            waits until it is killed
//   parent          starts "idle" as a child of its own, prints that
//                   child's process id, and ends when its input does
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/standard_streams.h"

namespace {

int Echo() {
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
    std::fputc(c, stdout);
    if (c == '\n') {
      std::fflush(stdout);
    }
  }
  std::fflush(stdout);
  return 0;
}

int WriteArguments(int count, char** arguments) {
  for (int i = 0; i < count; ++i) {
    const std::string argument = arguments[i];
    std::fwrite(argument.c_str(), 1, argument.size() + 1, stdout);
  }
  std::fflush(stdout);
  return 0;
}

// Heeds neither its input nor its parent.
[[noreturn]] void Idle() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

int Parent() {
  const auto child = zel5::platform::ChildProcess::Start(
      {zel5::platform::ExecutablePath(std::string::npos), "idle"});
  std::printf("%u\n", static_cast<unsigned>(child->Id()));
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zel5::platform::UseBinaryStandardStreams();
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "echo") {
      return Echo();
    }
    if (mode == "exit" && argc == 3) {
      return std::atoi(argv[2]);
    }
    if (mode == "arguments") {
      return WriteArguments(argc - 2, argv + 2);
    }
    if (mode == "idle") {
      Idle();
    }
    if (mode == "parent") {
      return Parent();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zel5_child_program: %s\n", error.what());
    return 2;
  }
  std::fputs("usage: zel5_child_program echo | exit CODE | arguments ... | idle | parent\n",
             stderr);
  return 64;
}
