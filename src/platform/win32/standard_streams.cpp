#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace zel5::platform {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace zel5::platform
