// The plug-in's side of the control block's opt-in extension: whether a
// controller opted in, what it asks of the link, and the answer the
// plug-in publishes. Pure functions of the records; the link calls them.
#pragma once

#include <optional>

#include "convert/format_converter.h"
#include "zel5/control_protocol.h"

namespace zel5 {

// The marker: the magic number and a version from 1 up. Anything else is
// a block written without the extension, whose range is carried untouched.
bool OptedIn(const ControlExtension& extension);

// The mix format the extension asks for: 16-bit PCM at mixRate with
// mixChannels. Nothing when it asks for none or for a bad one.
std::optional<WAVEFORMATEX> RequestedMixFormat(const ControlExtension& extension);

// At connect, in the copy that publishes carry: the version spoken, the
// mix-format request granted or refused, unknown bits refused, and the
// link's mix format (all zero when the link has no mixer).
void AnswerConnect(ControlExtension& answer, bool mixFormatGranted, const WAVEFORMATEX& mixFormat);

// At the start, given the block as the start read it: the high-quality
// request granted, unknown bits refused. Gives the conversion the rings of
// the recording use.
ConverterOptions AnswerStart(ControlExtension& answer, const ControlExtension& fresh);

}  // namespace zel5
