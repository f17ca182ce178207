// Whether this Windows program runs under Wine, for the few cases where Wine
// does not do what Windows does and a test says so.
#pragma once

#include "platform/dynamic_library.h"

namespace zel5::test {

// Wine's own system library exports its version; Windows' does not.
inline bool UnderWine() {
  const auto system = platform::DynamicLibrary::Load("ntdll.dll");
  return system != nullptr && system->Find("wine_get_version") != nullptr;
}

}  // namespace zel5::test
