// What zel5-ctl shows of the block: state names, the lines of a recording's
// progress, and the summary at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zel5/control_protocol.h"

namespace zel5::ctl {

// "Idle", "Recording", ...; "state N" for a value the plug-in never sends.
std::string StateName(std::int32_t state);

// A text field up to its NUL, or all of it when it has none.
std::string FieldText(const char (&field)[ZEL5_TEXT_FIELD]);

// The encoder's name and its three values: "WAV PCM 16-bit: 44100, 2, 16".
std::string EncoderText(const ControlBlock& block);

// The conversion that records the take, from the extension as the plug-in
// published it: "high" when granted, "classic" when not asked for, and
// otherwise "classic" with why: "classic: high refused by the plug-in",
// "classic: high not granted, plug-in without the extension".
std::string QualityText(const ControlBlock& block);

// The mix format that records the take, likewise: "48000 Hz stereo", or
// with a request not granted what was asked for and why: "44100 Hz mono:
// 48000 Hz stereo refused by the plug-in". A plug-in without the extension
// tells no mix format: "as the first stream", with what was asked for.
std::string MixText(const ControlBlock& block);

// The line that reports a new state, without a terminal. The first
// Recording also names the file, the encoder, the quality and the mix:
// "zel5-ctl: Recording out/take.wav (WAV PCM 16-bit: 44100, 2, 16),
// quality high, mix 44100 Hz stereo".
std::string StateLine(const ControlBlock& block, bool withDetails);

// Seconds with milliseconds: "12.345".
std::string SecondsText(std::int64_t milliseconds);

// A file size for people: "812 B", "14.0 KiB", "2.1 MiB", "4.3 GiB".
std::string SizeText(std::uint64_t bytes);

// The live status on a terminal: state, time recorded (never negative),
// the file's size so far when known, the counters, the file, the quality
// and the mix.
std::string LiveStatus(const ControlBlock& block, std::int64_t recordedMilliseconds,
                       std::optional<std::uint64_t> fileBytes);

// The lines at the end of a recording: state, file, duration from
// startTime to stopTime (once stopped), the file's size when known, the
// encoder, the quality, the mix and the counters.
std::string Summary(const ControlBlock& block, std::optional<std::uint64_t> fileBytes);

}  // namespace zel5::ctl
