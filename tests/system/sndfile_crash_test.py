#!/usr/bin/env python3
"""zel5enc-sndfile in the whole system, each program in its own process:
zel5-host plays a stream through the plug-in, zel5-ctl records it with one
provider of zel5enc-sndfile, and the host is killed (SIGKILL) mid-recording.
The file it leaves must open and decode, both with libsndfile (through the
zel5_sndfile_decode tool) and with the format's own decoder (sox, flac,
oggdec, opusdec, mpg123), and hold everything written up to the last block,
short of what the codec still held (see LOST below).

Usage: sndfile_crash_test.py --bin DIR --library PATH --decoder PATH --providers PATH
       [unittest names...]

WAV and FLAC record white noise and must be an unbroken, exact slice of what
zel5-convert makes of the same signal. The lossy formats record a steady
sine, fitted in amplitude and phase to each channel of the decoded file: a
lost, repeated or misplaced block breaks the phase and the fit (the sine's
period does not divide the rate, so no block holds whole periods).
"""

import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

from system_program import SystemTestCase

BIN = None
LIBRARY = None
DECODER = None
PROVIDERS = None

CHANNELS = 2
FRAME_BYTES = 4  # the mix format: 16-bit stereo
GAIN = 0.5
SINE_HZ = 437.0
# Recording before the kill: several blocks of the plug-in (one every
# half second of the host's audio).
RECORD_SECONDS = 2.5

# libsndfile's major format codes (SF_FORMAT_*), and codec codes.
WAVEX, FLAC, OGG, MPEG = 0x130000, 0x170000, 0x200000, 0x230000
VORBIS, OPUS = 0x0060, 0x0064

# What each format may lose at a crash, in seconds of audio, short of counter
# A: what its encoder still holds when the process dies, never handed to the
# file. (Counter A counts only what the encoder's writer thread has written,
# so a block still waiting in its queue at the kill is not among it.)
# WAV: nothing. FLAC: the frame being filled, 4096 frames at level 5
# (0.093 s at 44.1 kHz). Opus: the page being filled, closed after 100 ms.
# MP3: LAME's buffer, a few frames of 1152. Vorbis: the page being filled
# and libvorbis's look-ahead; libsndfile closes an Ogg Vorbis page only when
# it holds 4 KiB or 255 packets, which a simple signal at a low bitrate
# takes a second or more to fill. Measured here: FLAC 300 frames, Opus 90
# ms, MP3 15 ms, Vorbis 0.45 s with this test's sine (1.3 s with a quieter
# one at 44.1 kHz).
LOST = {10: 0.0, 11: 0.1, 12: 1.5, 13: 0.25, 14: 0.1}

# Each format's own decoder, as players outside libsndfile read the file
# (Debian's sox, flac, vorbis-tools, opus-tools and mpg123; scripts/setup
# installs them): the command, writing 16-bit PCM WAV to {out}.
TOOLS = {
    '.wav': ['sox', '{path}', '-b', '16', '-e', 'signed-integer', '{out}'],
    '.flac': ['flac', '--decode', '--silent', '--force', '--output-name={out}', '{path}'],
    '.ogg': ['oggdec', '--quiet', '--output={out}', '{path}'],
    '.opus': ['opusdec', '--quiet', '{path}', '{out}'],
    '.mp3': ['mpg123', '--quiet', '--wav', '{out}', '{path}'],
}


def run_tool(name, *args):
    """Runs a program of the build to its end; its stdout."""
    with tempfile.TemporaryFile(mode='w+') as errors:
        result = subprocess.run([os.path.join(BIN, name)] + [str(a) for a in args],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=errors, text=True)
        if result.returncode != 0:
            errors.seek(0)
            raise AssertionError(f'{name} {args} exited with {result.returncode}: {errors.read()}')
        return result.stdout


def offered_providers():
    """The providers the library offers, as a controller lists them through
    DescribeProvider (with the zel5_sndfile_providers tool, which loads the
    library as a controller does): id -> extension."""
    listing = subprocess.run([PROVIDERS, LIBRARY], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, check=True).stdout
    return {int(line.split()[0]): line.split()[1] for line in listing.splitlines()}


def sine_fit(samples, channel, rate):
    """Amplitude, phase-fitted residual and SNR (dB) of a least-squares fit
    of a sine at SINE_HZ to one channel, leaving out 4096 frames at each
    end, where a codec's block edges lie."""
    values = samples[channel::CHANNELS][4096:-4096]
    w = 2.0 * math.pi * SINE_HZ / rate
    ss = sc = cc = xs = xc = xx = 0.0
    for n, x in enumerate(values):
        s, c = math.sin(w * n), math.cos(w * n)
        ss += s * s
        sc += s * c
        cc += c * c
        xs += x * s
        xc += x * c
        xx += x * x
    det = ss * cc - sc * sc
    a = (xs * cc - xc * sc) / det
    b = (xc * ss - xs * sc) / det
    fitted = a * xs + b * xc  # energy of the fitted sine: the projection
    residual = max(xx - fitted, 1e-9)
    return math.hypot(a, b), 10.0 * math.log10(fitted / residual)


class SndfileCrashTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-sndfile-system-'

    @classmethod
    def setUpClass(cls):
        cls.providers = offered_providers()

    def start(self, name, *args):
        return self.launch(name, [os.path.join(BIN, name)] + [str(a) for a in args])

    def controller(self, provider, out):
        # The classic conversion, which zel5-convert makes bit for bit.
        ctl = self.start('zel5-ctl', 'record', '--library', LIBRARY, '--provider', provider,
                         '--out', self.path(out), '--quality', 'classic')
        ctl.wait_line(r'waiting up to')
        return ctl

    def expected_noise(self, rate, seconds):
        """The host's noise stream as the plug-in records it: zel5-convert
        from the generator's doubles to 16-bit stereo at the same rate."""
        doubles = self.path('noise.f64')
        run_tool('zel5-signal', '--rate', rate, '--channels', CHANNELS, '--seconds', seconds,
                 '--signal', 'noise', '--gain', GAIN, doubles)
        run_tool('zel5-convert', '--in-rate', rate, '--in-channels', CHANNELS, '--out-rate', rate,
                 '--out-channels', CHANNELS, doubles, doubles + '.s16')
        with open(doubles + '.s16', 'rb') as f:
            return f.read()

    def record_and_kill(self, provider, rate, signal):
        """Records the host's stream until the host is killed; the file's
        path and the last frame count (counter A) the controller saw."""
        extension = self.providers[provider]
        ctl = self.controller(provider, 'cut')
        host = self.start('zel5-host', '--rate', rate, '--channels', CHANNELS,
                          '--seconds', 20, '--gain', GAIN, signal)
        ctl.wait_line(r'Recording')
        time.sleep(RECORD_SECONDS)
        host.kill()
        self.assertEqual(ctl.finish(), 1)
        self.assertTrue(any('lost the link' in line for line in ctl.errors), ctl.errors)
        counters = [int(m.group(1)) for m in
                    (re.match(r'Counter A:\s*(\d+)', line) for line in ctl.seen) if m]
        self.assertEqual(len(counters), 1, ctl.seen)
        self.assertGreater(counters[0], 0, 'nothing was written before the kill')
        return self.path('cut.' + extension), counters[0]

    def decode(self, path):
        """The decoded samples of a file, and what libsndfile says of it."""
        out = path + '.s16'
        result = subprocess.run([DECODER, path, out], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, f'{path} does not decode: {result.stderr}')
        line = result.stdout.strip()
        fields = dict(item.split('=') for item in line.split())
        with open(out, 'rb') as f:
            pcm = f.read()
        info = {'format': int(fields['format'], 16), 'rate': int(fields['rate']),
                'channels': int(fields['channels']), 'frames': int(fields['frames'])}
        return pcm, info

    def decode_with_tool(self, path, rate):
        """The file decoded by the format's own command-line decoder, as a
        player outside libsndfile would play it; 16-bit PCM."""
        out = path + '.tool.wav'
        extension = os.path.splitext(path)[1]
        tool = TOOLS[extension]
        if shutil.which(tool[0]) is None:
            self.fail(f'{tool[0]} is missing: scripts/setup installs it')
        arguments = [a.format(path=path, out=out) for a in tool]
        result = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, f'{arguments}: {result.stderr}')
        with wave.open(out, 'rb') as decoded:
            self.assertEqual((decoded.getframerate(), decoded.getnchannels(),
                              decoded.getsampwidth()), (rate, CHANNELS, 2), tool[0])
            return decoded.readframes(decoded.getnframes())

    def check_crash_file(self, provider, rate, major, codec=None):
        """Decodes the file a killed host left, with libsndfile and with the
        format's own decoder, and checks its format and length against
        counter A; each decoder's name and PCM."""
        signal = 'noise' if provider in (10, 11) else f'sine:{SINE_HZ:g}'
        path, counted = self.record_and_kill(provider, rate, signal)
        pcm, info = self.decode(path)
        self.assertEqual(info['format'] & 0xFFF0000, major, hex(info['format']))
        if codec is not None:
            self.assertEqual(info['format'] & 0xFFFF, codec, hex(info['format']))
        self.assertEqual((info['rate'], info['channels']), (rate, CHANNELS))
        decodings = [('libsndfile', pcm), (TOOLS[os.path.splitext(path)[1]][0],
                                           self.decode_with_tool(path, rate))]
        for decoder, decoded in decodings:
            frames = len(decoded) // FRAME_BYTES
            print(f'{os.path.basename(path)}: {decoder} decodes {frames} frames, counter A '
                  f'was {counted}', file=sys.stderr)
            # Counter A counts what reached the file. The encoder writes on
            # a thread of its own, so the last count the controller saw was
            # read while that pump's block still waited in the encoder's
            # queue, and a later block may have gone in without a publish
            # (each at most a second).
            lost = round(LOST[provider] * rate)
            self.assertGreaterEqual(frames, counted - lost,
                                    f'{decoder}: {frames} frames decode, {counted} were written')
            self.assertLessEqual(frames, counted + 2 * rate,
                                 f'{decoder}: {frames} frames decode, {counted} were written')
        return decodings

    def check_exact(self, provider, major):
        rate = 44100
        decodings = self.check_crash_file(provider, rate, major)
        expected = self.expected_noise(rate, 20)
        for decoder, pcm in decodings:
            start = expected.find(pcm[:1024])
            while start >= 0 and start % FRAME_BYTES != 0:
                start = expected.find(pcm[:1024], start + 1)
            self.assertGreaterEqual(start, 0, f'{decoder}: the recording does not start with '
                                    'the signal')
            self.assertTrue(expected[start:start + len(pcm)] == pcm,
                            f'{decoder}: the recording leaves the signal')

    def check_lossy(self, provider, rate, major, codec, minimum_snr_db):
        for decoder, pcm in self.check_crash_file(provider, rate, major, codec):
            samples = struct.unpack(f'<{len(pcm) // 2}h', pcm)
            for channel in range(CHANNELS):
                amplitude, snr = sine_fit(samples, channel, rate)
                print(f'{decoder}: channel {channel}: amplitude {amplitude:.0f}, {snr:.1f} dB',
                      file=sys.stderr)
                # The generator's peak is GAIN of full scale.
                self.assertAlmostEqual(20 * math.log10(amplitude / (GAIN * 32767)), 0.0,
                                       delta=1.0, msg=f'{decoder}: channel {channel}')
                self.assertGreaterEqual(snr, minimum_snr_db, f'{decoder}: channel {channel}')

    def test_wav_left_by_a_killed_host_is_exact_to_the_last_block(self):
        self.check_exact(10, WAVEX)

    def test_flac_left_by_a_killed_host_is_exact_to_its_last_frame(self):
        self.check_exact(11, FLAC)

    # The SNR bounds: a sine at half of full scale comes back from these
    # codecs at their defaults at 44 dB (Vorbis, Opus) and 80 dB (MP3); a
    # block lost or repeated anywhere puts the rest out of phase, which
    # brings the whole fit below 10 dB. 20 dB lies between, with room for
    # other builds of the codecs.
    def test_vorbis_left_by_a_killed_host_decodes_to_its_last_page(self):
        self.check_lossy(12, 44100, OGG, VORBIS, 20.0)

    def test_opus_left_by_a_killed_host_decodes_to_its_last_page(self):
        self.check_lossy(13, 48000, OGG, OPUS, 20.0)

    def test_mp3_left_by_a_killed_host_decodes_to_its_last_frame(self):
        if 14 not in self.providers:
            self.skipTest('the installed libsndfile cannot write MP3 '
                          '(test_mp3_is_offered_only_when_libsndfile_writes_it checks the start)')
        self.check_lossy(14, 48000, MPEG, None, 20.0)

    def test_mp3_is_offered_only_when_libsndfile_writes_it(self):
        """Without MP3 a start asking for provider 14 fails as the plug-in
        fails any unknown provider; with it, the provider is listed."""
        if 14 in self.providers:
            self.assertEqual(self.providers[14], 'mp3')
            return
        ctl = self.controller(14, 'nomp3')
        host = self.start('zel5-host', '--seconds', 20, 'noise')
        self.assertEqual(ctl.finish(), 1)
        self.assertIn('Cannot find requested provider.', '\n'.join(ctl.errors))
        host.kill()

    def test_a_start_never_replaces_an_existing_file(self):
        """zel5-ctl leaves the OVERWRITE flag clear: Open fails and the file
        stays as it was."""
        with open(self.path('kept.flac'), 'wb') as f:
            f.write(b'an earlier recording')
        ctl = self.controller(11, 'kept')
        host = self.start('zel5-host', '--seconds', 20, 'noise')
        self.assertEqual(ctl.finish(), 1)
        self.assertIn("Cannot open encoder 'FLAC, level 5'.", '\n'.join(ctl.errors))
        host.kill()
        with open(self.path('kept.flac'), 'rb') as f:
            self.assertEqual(f.read(), b'an earlier recording')


def main():
    global BIN, LIBRARY, DECODER, PROVIDERS
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    parser.add_argument('--library', required=True)
    parser.add_argument('--decoder', required=True)
    parser.add_argument('--providers', required=True)
    parser.add_argument('names', nargs='*')
    args = parser.parse_args()
    BIN, LIBRARY, DECODER = args.bin, os.path.abspath(args.library), args.decoder
    PROVIDERS = args.providers
    unittest.main(argv=[sys.argv[0], '-v'] + args.names)


if __name__ == '__main__':
    main()
