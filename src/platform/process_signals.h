// Requests that reach a program from outside while it runs: an interrupt
// (Ctrl-C), a request to terminate, and a user request (SIGUSR1 where the
// system has one). A program that watches them takes them one at a time, on
// its own schedule, instead of being cut short wherever it happens to be.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace zel5::platform {

enum class ProcessSignal { Interrupt, Terminate, User };

class SignalWatch {
 public:
  // Start it before the program makes any thread, so that no thread takes
  // the signals first. Null when the system refuses. Programs that it starts
  // later begin with the signals restored.
  static std::unique_ptr<SignalWatch> Start();
  // The signals act as before again.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The next signal that came, waiting for one at most timeout; none when
  // the time ran out.
  std::optional<ProcessSignal> Wait(std::chrono::milliseconds timeout);

 private:
  struct State;
  explicit SignalWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zel5::platform
