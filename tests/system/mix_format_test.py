#!/usr/bin/env python3
"""The mix format zel5-ctl asks for, through an encoder that takes only a
few rates: zel5-host plays a 44.1 kHz stream, zel5-ctl records it with
zel5enc-sndfile's Opus provider and no --rate, and the file must decode
with Opus's own decoder (opusdec) at 48 kHz, as long as the stream played,
holding the stream's tone at its pitch.

Usage: mix_format_test.py --bin DIR --library PATH [unittest names...]
"""

import os
import re
import shutil
import struct
import subprocess
import wave

import recording_test
import sndfile_crash_test
from recording_test import run_cases
from system_program import SystemTestCase

OPUS = 13
SECONDS = 3
GAIN = sndfile_crash_test.GAIN


class MixFormatTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-mix-format-'

    def start(self, name, *args):
        return self.launch(name, recording_test.command(name) + [str(a) for a in args])

    def opusdec(self, path):
        """The file decoded by opusdec: its rate, channels and 16-bit PCM."""
        if shutil.which('opusdec') is None:
            self.fail('opusdec is missing: scripts/setup installs it (opus-tools)')
        out = path + '.wav'
        result = subprocess.run(['opusdec', '--quiet', path, out], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with wave.open(out, 'rb') as decoded:
            self.assertEqual(decoded.getsampwidth(), 2)
            return (decoded.getframerate(), decoded.getnchannels(),
                    decoded.readframes(decoded.getnframes()))

    def test_a_44k1_stream_records_as_opus_at_48k_by_default(self):
        ctl = self.start('zel5-ctl', 'record', '--library', LIBRARY, '--provider', OPUS,
                         '--out', self.path('take'))
        ctl.wait_line(r'waiting up to')
        host = self.start('zel5-host', '--rate', 44100, '--channels', 2, '--seconds', SECONDS,
                          '--gain', GAIN, f'sine:{sndfile_crash_test.SINE_HZ:g}')
        line, _ = ctl.wait_line(r'Recording')
        self.assertIn('quality high, mix 48000 Hz stereo', line)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertIn('Mix:       48000 Hz stereo', ctl.seen)
        written = [int(m.group(1)) for m in
                   (re.match(r'Counter A: (\d+)$', seen) for seen in ctl.seen) if m]
        self.assertEqual(len(written), 1, ctl.seen)

        rate, channels, pcm = self.opusdec(self.path('take.opus'))
        self.assertEqual((rate, channels), (48000, 2))
        frames = len(pcm) // 4
        # The start runs inside the connect and the stop at the stream's end
        # writes the rest, so the take lasts as long as the stream played.
        self.assertAlmostEqual(frames, SECONDS * 48000, delta=0.02 * 48000)
        # Every frame counted decodes, give or take an Opus packet (20 ms).
        # The count was read at the stop, when the stop's last block still
        # waited in the encoder's queue (at most a second); Close wrote it.
        self.assertGreaterEqual(frames, written[0] - 960)
        self.assertLessEqual(frames, written[0] + 48000)
        # A 44.1 kHz mix taken for 48 kHz would put the tone 9 % sharp,
        # where the fit finds nothing of it.
        samples = struct.unpack(f'<{len(pcm) // 2}h', pcm)
        for channel in range(channels):
            amplitude, snr = sndfile_crash_test.sine_fit(samples, channel, rate)
            self.assertAlmostEqual(amplitude / (GAIN * 32767), 1.0, delta=0.12,
                                   msg=f'channel {channel}')
            self.assertGreaterEqual(snr, 20.0, f'channel {channel}')


LIBRARY = None


def main():
    def take_library(args):
        global LIBRARY
        LIBRARY = os.path.abspath(args.library)

    run_cases('--library', configure=take_library)


if __name__ == '__main__':
    main()
