#include "platform/lock.h"

#include <windows.h>

namespace zel5::platform {

// A critical section must stay where it was initialised, hence its own heap
// block. Unlike the POSIX mutex it lets the thread that holds it enter (and
// try to enter) again; no caller relies on either refusing.
struct Lock::Impl {
  Impl() { InitializeCriticalSection(&section); }
  ~Impl() { DeleteCriticalSection(&section); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  CRITICAL_SECTION section;
};

Lock::Lock() : impl_(std::make_unique<Impl>()) {}

Lock::~Lock() = default;

void Lock::Enter() {
  EnterCriticalSection(&impl_->section);
}

void Lock::Leave() {
  LeaveCriticalSection(&impl_->section);
}

bool Lock::TryEnter() {
  return TryEnterCriticalSection(&impl_->section) != FALSE;
}

}  // namespace zel5::platform
