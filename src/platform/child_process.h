// A program started as a child of this process: its standard input and
// output are pipes to this one, its standard error is this process's. It
// can be paused, resumed and killed. A child still running when the object
// goes is killed and waited for, and no child outlives this process,
// however this process ends (on Linux, the thread that started it: start
// children from a thread that lives as long as they do).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel5::platform {

class ChildProcess {
 public:
  // Runs the program at the path arguments[0] (not looked up on a search
  // path) with the rest as its arguments, each reaching it as it is.
  // Throws std::invalid_argument for no arguments, and std::runtime_error
  // naming the program and the system's reason when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t Id() const;

  // At most size bytes of its output, waiting until there is at least one;
  // 0 once its output has ended.
  std::size_t Read(void* buffer, std::size_t size);
  // Every byte to its input, waiting while the pipe is full; false when no
  // one reads the input any more.
  bool Write(const void* data, std::size_t size);
  // Its input reaches its end.
  void CloseInput();

  // Stops every thread of it, returning once they are stopped; a paused
  // child stays paused until Resume, however often it is paused.
  void Pause();
  void Resume();
  // Ends it, paused or not, returning once it is gone.
  void Kill();
  // Waits for it to end: its exit code, or -1 when it was killed.
  int Wait();

 private:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zel5::platform
