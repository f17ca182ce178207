#include "platform/dynamic_library.h"

#include <windows.h>

namespace zel5::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
  HMODULE handle = LoadLibraryA(path);
  if (handle == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace zel5::platform
