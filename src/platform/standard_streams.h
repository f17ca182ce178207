// The process's standard input and output as byte streams.
#pragma once

namespace zel5::platform {

// Standard input and output carry bytes as they are. Windows opens them in
// text mode, where a 0x1A byte ends the input and every 0x0A written gains a
// 0x0D, which would corrupt raw samples in a pipe. Call it before any I/O.
void UseBinaryStandardStreams();

}  // namespace zel5::platform
