// A handle that is closed when its owner goes, so that no way out of a
// function leaks one. Empty is null: calls that fail with
// INVALID_HANDLE_VALUE are checked before their result is kept.
#pragma once

#include <windows.h>

#include <memory>

namespace zel5::platform {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace zel5::platform
