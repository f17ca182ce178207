#include "platform/process_memory.h"

#include <windows.h>

#include <utility>

namespace zel5::platform {
namespace {

// PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, and nothing more.
constexpr DWORD kMemoryAccess = 56;

}  // namespace

struct ProcessHandle::Impl {
  explicit Impl(HANDLE opened) : process(opened) {}
  ~Impl() { CloseHandle(process); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  HANDLE process;
};

std::unique_ptr<ProcessHandle> ProcessHandle::Open(std::uint32_t processId) {
  HANDLE process = OpenProcess(kMemoryAccess, FALSE, processId);
  if (process == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<ProcessHandle>(new ProcessHandle(std::make_unique<Impl>(process)));
}

ProcessHandle::ProcessHandle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ProcessHandle::~ProcessHandle() = default;

// A failed call may still have moved part of the bytes; the count says so.
std::size_t ProcessHandle::Read(std::uintptr_t address, void* buffer, std::size_t size) const {
  SIZE_T moved = 0;
  ReadProcessMemory(impl_->process, reinterpret_cast<LPCVOID>(address), buffer, size, &moved);
  return moved;
}

std::size_t ProcessHandle::Write(std::uintptr_t address, const void* buffer,
                                 std::size_t size) const {
  SIZE_T moved = 0;
  WriteProcessMemory(impl_->process, reinterpret_cast<LPVOID>(address), buffer, size, &moved);
  return moved;
}

// A user's processes may open each other with these rights already; Windows
// has no per-process restriction for a process to lift.
void AllowMemoryAccessFrom(std::uint32_t) {}

}  // namespace zel5::platform
