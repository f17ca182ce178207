// Records through the encoder page's example library as the plug-in does:
// loaded by path, the mix written in blocks, then closed, destroyed and
// unloaded. The file must hold every byte, in order.
// Usage: raw_take LIBRARY OUTPUT
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "zel5/encoder_api.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "raw_take: %s\n", dlerror());
    return 1;
  }
  const auto getProvider = reinterpret_cast<GetProviderFunction>(dlsym(library, "GetProvider"));
  zel5::EncoderProvider* provider = getProvider != nullptr ? getProvider(0) : nullptr;
  const WAVEFORMATEX format = {ZEL5_WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  std::uint8_t settings[ZEL5_ENCODER_SETTINGS_SIZE] = {7};
  zel5::Encoder* encoder = nullptr;
  if (provider == nullptr || provider->CreateEncoder(&format, settings, &encoder) != 0 ||
      encoder->Open(argv[2]) != 0) {
    std::fprintf(stderr, "raw_take: no encoder\n");
    return 1;
  }
  // Blocks of odd sizes, each byte telling its place.
  std::string written;
  for (std::uint32_t bytes : {4u, 96000u, 7u, 1000u, 24000u}) {
    std::string block;
    for (std::uint32_t i = 0; i < bytes; ++i) {
      block += static_cast<char>((written.size() + i) % 251);
    }
    encoder->WriteBlock(block.data(), bytes);
    written += block;
  }
  const bool closed = encoder->Close() == 0;
  provider->DestroyEncoder(encoder);
  dlclose(library);
  std::ifstream file(argv[2], std::ios::binary);
  const std::string recorded((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (!closed || recorded != written) {
    std::fprintf(stderr, "raw_take: %zu bytes recorded of %zu\n", recorded.size(), written.size());
    return 1;
  }
  return 0;
}
