// zel5_sndfile_providers LIBRARY: loads an encoder library as a controller
// does and lists its providers through DescribeProvider, one a line:
// "ID EXTENSION MINIMUM MAXIMUM DEFAULT NAME". Exits 1 when the library does
// not load or lacks the exports. The end-to-end tests learn from it which
// providers the installed libsndfile allows.
#include <cstdio>

#include "platform/dynamic_library.h"
#include "zel5/encoder_api.h"
#include "zel5/encoder_settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zel5_sndfile_providers LIBRARY\n");
    return 2;
  }
  const auto library = zel5::platform::DynamicLibrary::Load(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "zel5_sndfile_providers: %s does not load\n", argv[1]);
    return 1;
  }
  const auto count = reinterpret_cast<GetProviderCountFunction>(library->Find("GetProviderCount"));
  const auto describe =
      reinterpret_cast<DescribeProviderFunction>(library->Find("DescribeProvider"));
  if (count == nullptr || describe == nullptr) {
    std::fprintf(stderr, "zel5_sndfile_providers: %s lacks the exports\n", argv[1]);
    return 1;
  }
  for (std::uint32_t index = 0; index < count(); ++index) {
    EncoderProviderEntry entry{};
    entry.size = sizeof entry;
    if (describe(index, &entry) != 0) {
      std::fprintf(stderr, "zel5_sndfile_providers: no entry at %u\n", index);
      return 1;
    }
    std::printf("%u %s %d %d %d %s\n", entry.providerId, entry.extension, entry.settingMinimum,
                entry.settingMaximum, entry.settingDefault, entry.name);
  }
  return 0;
}
