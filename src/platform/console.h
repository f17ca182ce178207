// The terminal a program runs in: whether its output goes to one, and keys
// read one at a time from its keyboard, without waiting for Enter and
// without echo.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace zel5::platform {

// Whether standard output is a terminal (and not a file or a pipe).
bool StdoutIsTerminal();

// While it lives, standard input's terminal hands over every key at once
// and shows none; Ctrl-C still interrupts. The terminal's mode comes back
// when it is destroyed, and also when the program exits without destroying
// it or is ended by a fatal signal.
class KeyReader {
 public:
  // Null when standard input is not a terminal, its mode cannot be changed,
  // or another KeyReader lives.
  static std::unique_ptr<KeyReader> Start();
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // The next key, waiting for one at most timeout; none when the time ran
  // out or the terminal has gone.
  std::optional<char> Read(std::chrono::milliseconds timeout);

 private:
  KeyReader() = default;
};

}  // namespace zel5::platform
