#include <windows.h>

#include "transport/guarded_page.h"

namespace zel5::transport::testing {

GuardedPage MakeGuardedPage() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  void* region = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (region == nullptr) {
    return {};
  }
  auto* bytes = static_cast<std::uint8_t*>(region);
  DWORD before = 0;
  if (!VirtualProtect(bytes + page, page, PAGE_NOACCESS, &before)) {
    return {};
  }
  return {bytes, page};
}

}  // namespace zel5::transport::testing
