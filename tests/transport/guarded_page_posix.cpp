#include <sys/mman.h>
#include <unistd.h>

#include "transport/guarded_page.h"

namespace zel5::transport::testing {

GuardedPage MakeGuardedPage() {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* region =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    return {};
  }
  auto* bytes = static_cast<std::uint8_t*>(region);
  if (mprotect(bytes + page, page, PROT_NONE) != 0) {
    return {};
  }
  return {bytes, page};
}

}  // namespace zel5::transport::testing
