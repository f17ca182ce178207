#include "platform/standard_streams.h"

namespace zel5::platform {

// POSIX streams have no text mode.
void UseBinaryStandardStreams() {}

}  // namespace zel5::platform
