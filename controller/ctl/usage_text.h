// zel5-ctl --help.
#pragma once

namespace zel5::ctl {

inline constexpr const char* kUsage =
    R"(Usage: zel5-ctl record --library PATH --provider ID --out PATH [--force]
                       [--setting N] [--duration SECONDS] [--wait SECONDS]
                       [--quality high|classic] [--rate HZ] [--channels N]
       zel5-ctl providers LIBRARY
       zel5-ctl --help | --version

record: waits for the recording plug-in to link, then records every stream
of its host, mixed into one 16-bit PCM file, through an encoder library.

  --library PATH      the encoder library (made absolute for the host)
  --provider ID       the encoder provider's id, 0 to 2147483647 (the WAV
                      encoder is 1; "zel5-ctl providers" lists them)
  --out PATH          the output file without extension (made absolute for
                      the host), at most 250 bytes; the plug-in appends "."
                      and the encoder's extension. It may hold the local
                      time as %Y %m %d %H %M %S (%% for a %), taken when
                      zel5-ctl starts, and {n}: the first number from 1 that
                      names no existing file
  --force             replace an existing file; without it a recording never
                      replaces one and its start fails
  --setting N         the provider's setting (a level, a quality, a bit
                      rate), within the range that "providers" shows
  --duration SECONDS  stop after this long recording (pauses not counted);
                      more than 0, at most 86400. Default: until stopped
  --wait SECONDS      how long to wait for the plug-in; more than 0, at most
                      86400 (default 30)
  --quality Q         high: band-limited conversion (default); classic: the
                      defined conversion, bit for bit
  --rate HZ           the mix rate, 1000 to 768000, whatever stream links
                      first. Default: the rate of the stream that links, or
                      the nearest one the provider takes (Opus: 48000 for a
                      44100 Hz stream)
  --channels N        the mix's channels: 1 (mono) or 2 (stereo, default)

providers: lists the providers of an encoder library: id, name, extension,
setting with its range and default, and the rates it takes.

While recording: Ctrl-C or SIGTERM stops, SIGUSR1 pauses and resumes; on a
terminal the keys p (pause/resume) and q (stop) do the same.

Examples:
  zel5-ctl providers build/dev/bin/zel5enc-wav.so
  zel5-ctl record --library build/dev/bin/zel5enc-wav.so --provider 1 \
           --out /tmp/take --duration 10
  zel5-ctl record --library build/dev/bin/zel5enc-wav.so --provider 1 \
           --out '/tmp/take-%Y-%m-%d_%H-%M-%S'
  zel5-ctl record --library build/dev/bin/zel5enc-wav.so --provider 1 \
           --out '/tmp/take-{n}'          (take-1.wav, then take-2.wav, ...)

Exit status: 0 for a recording that stopped or a listing, 1 when it failed
to start, the link was lost or never came, or it was interrupted before it
started; 2 for a bad argument (one line on stderr).
)";

}  // namespace zel5::ctl
