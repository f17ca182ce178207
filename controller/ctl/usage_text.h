// zel5-ctl --help.
#pragma once

namespace zel5::ctl {

inline constexpr const char* kUsage =
    R"(Usage: zel5-ctl record --library PATH --provider ID --out PATH
                       [--duration SECONDS] [--wait SECONDS]
       zel5-ctl --help

Waits for the recording plug-in to link, then records every stream of its
host, mixed into one 16-bit PCM file, through an encoder library.

  --library PATH      the encoder library (made absolute for the host)
  --provider ID       the encoder provider's id, 0 to 2147483647 (the WAV
                      encoder is 1)
  --out PATH          the output file without extension (made absolute for
                      the host), at most 250 bytes; the plug-in appends "."
                      and the encoder's extension
  --duration SECONDS  stop after this long recording (pauses not counted);
                      more than 0, at most 86400. Default: until stopped
  --wait SECONDS      how long to wait for the plug-in; more than 0, at most
                      86400 (default 30)
  --help              show this text

While recording: Ctrl-C or SIGTERM stops, SIGUSR1 pauses and resumes; on a
terminal the keys p (pause/resume) and q (stop) do the same.

Example:
  zel5-ctl record --library build/dev/bin/zel5enc-wav.so --provider 1 \
           --out /tmp/take --duration 10

Exit status: 0 for a recording that stopped, 1 when it failed to start, the
link was lost or never came, or it was interrupted before it started; 2 for
a bad argument (one line on stderr).
)";

}  // namespace zel5::ctl
