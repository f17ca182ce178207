// Calls an object's virtual operation by its slot index, through the raw
// table, as a host built with another compiler does: a plain function taking
// the object first, in the member calling convention (thiscall on 32-bit
// Windows).
#pragma once

#include <cstddef>

#include "zel5/abi.h"

namespace zel5::test {

template <typename Result, typename... Args>
Result CallSlot(void* object, std::size_t slot, Args... args) {
  void** table = *static_cast<void***>(object);
  using Operation = Result(ZEL5_THISCALL*)(void*, Args...);
  return reinterpret_cast<Operation>(table[slot])(object, args...);
}

}  // namespace zel5::test
