// zel5_sndfile_decode FILE OUT: decodes any file libsndfile reads, to its
// end, into 16-bit little-endian interleaved PCM in OUT, and prints
// "format=0xHEX rate=N channels=N frames=N". Exits 1 when the file does not
// open. The end-to-end tests decode the recordings with it.
#include <cstdio>
#include <fstream>

#include "sndfile_encoder/decoded_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zel5_sndfile_decode FILE OUT\n");
    return 2;
  }
  const zel5::test::DecodedFile decoded = zel5::test::DecodeFile(argv[1]);
  if (!decoded.opened) {
    std::fprintf(stderr, "zel5_sndfile_decode: %s does not open\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(decoded.samples.data()),
            static_cast<std::streamsize>(decoded.samples.size() * sizeof(std::int16_t)));
  std::printf("format=0x%x rate=%d channels=%d frames=%zu\n", decoded.format, decoded.rate,
              decoded.channels, decoded.Frames());
  return out ? 0 : 1;
}
