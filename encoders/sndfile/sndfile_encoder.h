// Writes one file through libsndfile in one of the formats of
// sndfile_formats.h, from 16-bit PCM blocks.
//
// Open creates the file through zel5::platform::CreateOutputFile: a new file
// unless the settings asked to replace one, so an earlier recording is never
// lost by accident. libsndfile gets the descriptor (sf_open_fd): it writes
// with write(2) straight to the file, with no buffer of ours in between, so
// whatever it has handed over survives the end of the process.
//
// After every block the file is kept as a player can open it if the host
// dies: WAV/RF64 has its header rewritten (SFC_UPDATE_HEADER_NOW). No
// fsync: what write(2) handed over outlives the process; an fsync would
// guard only against the loss of the whole machine. The compressed formats
// lose only what their encoder still holds: the FLAC frame being filled, the
// Ogg page being filled (Opus pages are closed after at most 100 ms of
// audio), the MP3 frames in LAME's buffer.
//
// WriteBlock keeps whole frames only. After a write error nothing more is
// written. Counter A is frames written since Open, counter B the file's size
// in bytes; both stop at 2^32 - 1 rather than wrap.
//
// The encoder itself is synchronous: WriteBlock encodes and writes before it
// returns, from 1 ms (FLAC) to several (Vorbis, Opus, MP3) for half a second
// of audio. The provider hands it out inside an encoders::QueuedEncoder, so
// WriteBlock, the encoding and the header after every block run on that
// encoder's writer thread, never on the host's audio thread; Open and Close
// (sf_close, which finishes the file) run on the calling thread. A host that
// dies while a block still waits in the queue loses that block too (the
// last one the plug-in handed over, normally half a second).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "sndfile_formats.h"
#include "zel5/encoder_api.h"

struct sf_private_tag;

namespace zel5::sndfile {

class SndfileEncoder final : public zel5::Encoder {
 public:
  SndfileEncoder(const WAVEFORMATEX& format, const SndfileFormat& fileFormat, std::int32_t setting,
                 bool overwrite)
      : format_(format), fileFormat_(fileFormat), setting_(setting), overwrite_(overwrite) {}
  ~SndfileEncoder() { Close(); }
  SndfileEncoder(const SndfileEncoder&) = delete;
  SndfileEncoder& operator=(const SndfileEncoder&) = delete;

  std::int32_t Open(const char* path) override;
  std::int32_t Close() override;
  std::int32_t WriteBlock(const void* samples, std::uint32_t byteCount) override;
  std::int32_t QueryCounterA(std::uint32_t* value) override;
  std::int32_t QueryCounterB(std::uint32_t* value) override;
  std::int32_t GetInfo(EncoderInfo* info) override;

  // A test seam, not reachable through the library's exports: moves the
  // write position on by bytes (whole frames), leaving a hole that reads as
  // silence, so that a test can take a WAV file past 4 GiB on a file system
  // with sparse files without writing 4 GiB. libsndfile takes the data size
  // from the file's size, as it would after writing that much.
  bool SkipForTest(std::uint64_t bytes);

 private:
  bool Configure();
  bool AfterBlock();

  WAVEFORMATEX format_;
  SndfileFormat fileFormat_;
  std::int32_t setting_;
  bool overwrite_;
  platform::OutputFile file_;
  sf_private_tag* sndfile_ = nullptr;
  std::vector<std::int32_t> block_;
  std::uint64_t frames_ = 0;
  std::uint64_t fileBytes_ = 0;
  bool failed_ = false;
};

}  // namespace zel5::sndfile
