// Writes one 16-bit PCM WAVE file. The header's sizes are brought up to
// date after every block, so a file left by a host that died mid-recording
// still plays up to the last block written. Once the data passes what a
// plain RIFF header can state, the header is rewritten in place as RF64
// (wav_header.h). Open makes a new file and fails on an existing one unless
// the settings asked to overwrite it. WriteBlock keeps whole frames only and
// drops a trailing partial frame. After a write error nothing more is
// written and the counters stay where they were. Counter A is frames written
// since Open, counter B bytes of audio written since Open; both stop at
// 0xFFFFFFFF, which counter B reaches at 4 GiB.
//
// The encoder itself is synchronous: each WriteBlock writes the block and
// rewrites the header before it returns. The provider hands it out inside
// an encoders::QueuedEncoder, so WriteBlock and the header after every block
// run on that encoder's writer thread, never on the host's audio thread;
// Open and Close run on the calling thread. A host that dies while a block
// still waits in the queue loses that block (the last one the plug-in
// handed over, normally half a second); the file then holds every block
// before it, with sizes that say so.
#pragma once
#pragma once

#include <cstdint>

#include "platform/output_file.h"
#include "wav_header.h"
#include "zel5/encoder_api.h"

namespace zel5::wav {

class WavEncoder final : public zel5::Encoder {
 public:
  // plainDataLimit is where the file turns RF64; only tests move it, to
  // see the switch without writing 4 GiB.
  WavEncoder(const WAVEFORMATEX& format, bool overwrite,
             std::uint64_t plainDataLimit = kPlainDataLimit)
      : format_(format), overwrite_(overwrite), plainDataLimit_(plainDataLimit) {}

  std::int32_t Open(const char* path) override;
  std::int32_t Close() override;
  std::int32_t WriteBlock(const void* samples, std::uint32_t byteCount) override;
  std::int32_t QueryCounterA(std::uint32_t* value) override;
  std::int32_t QueryCounterB(std::uint32_t* value) override;
  std::int32_t GetInfo(EncoderInfo* info) override;

 private:
  // The header for the data so far, then back to the end of the data.
  bool WriteHeader();
  std::int32_t AppendFrames(const void* samples, std::uint32_t byteCount);

  const WAVEFORMATEX format_;
  const bool overwrite_;
  const std::uint64_t plainDataLimit_;
  platform::OutputFile file_;
  std::uint64_t dataBytes_ = 0;
  bool rf64_ = false;
  bool failed_ = false;
};

}  // namespace zel5::wav
