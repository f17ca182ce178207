#!/usr/bin/env python3
"""The whole system at work, each program in its own process: zel5-host
plays streams through the plug-in, zel5-ctl records them with the WAV
encoder, and the recorded files are compared sample by sample with what
zel5-convert makes of the same signals.

Usage: recording_test.py --bin DIR --wav-encoder PATH
       [--runner 'CMD|ARG...' --suffix .exe --user-request PATH] [unittest names...]

With --runner (an emulator, Wine) the programs are Windows programs started
through it. Windows has no signals to send: hosts end when their streams do,
and the controller's user request is set with the --user-request program.
"""

import argparse
import glob
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from system_program import SystemTestCase

BIN = None
WAV_ENCODER = None
RUNNER = []
SUFFIX = ''
USER_REQUEST = None

RATE = 44100
FRAME_BYTES = 4  # the mix format: 16-bit stereo
PUMP_SECONDS = 0.5


def command(name):
    """How a program of the build is started: through the runner, if any."""
    return RUNNER + [os.path.join(BIN, name + SUFFIX)]


def run_to_end(arguments):
    """Runs a program to its end; what it printed on stderr goes into the
    error if it fails. A file takes the output, not a pipe: under Wine the
    first program started may start the wineserver, which holds what it
    inherits open long after, and the reader of a pipe would wait for it."""
    with tempfile.TemporaryFile(mode='w+') as errors:
        status = subprocess.run(arguments, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=errors).returncode
        if status != 0:
            errors.seek(0)
            raise AssertionError(f'{arguments} exited with {status}: {errors.read()}')


def run_tool(name, *args):
    run_to_end(command(name) + [str(a) for a in args])


def read_wav(path, rate=RATE, channels=2):
    """The 16-bit PCM bytes of a WAV file that the WAV encoder wrote, after
    checking that it holds rate and channels and that its header agrees with
    the file: the sizes it states are those of what the file holds, up to
    the last written block. The chunks are walked as any reader would: RIFF
    or RF64, whose ds64 chunk holds the sizes that do not fit 32 bits, and
    chunks such as JUNK skipped."""
    frame_bytes = 2 * channels
    with open(path, 'rb') as f:
        data = f.read()
    assert len(data) >= 12, f'{path}: {len(data)} bytes, no header'
    riff, riff_size, wave = struct.unpack_from('<4sI4s', data, 0)
    assert riff in (b'RIFF', b'RF64') and wave == b'WAVE', f'{path}: {riff} {wave}'
    wide = {}
    fmt = None
    at = 12
    while at + 8 <= len(data):
        chunk, size = struct.unpack_from('<4sI', data, at)
        body = at + 8
        if chunk == b'ds64':
            wide['riff'], wide['data'], wide['frames'] = struct.unpack_from('<QQQ', data, body)
        elif chunk == b'fmt ':
            fmt = struct.unpack_from('<HHIIHH', data, body)
        elif chunk == b'data':
            if riff == b'RF64':
                assert size == 0xFFFFFFFF and riff_size == 0xFFFFFFFF, path
                size, riff_size = wide['data'], wide['riff']
                assert wide['frames'] == size // frame_bytes, path
            break
        at = body + size + size % 2
    else:
        raise AssertionError(f'{path}: no data chunk')
    assert fmt == (1, channels, rate, rate * frame_bytes, frame_bytes, 16), \
        f'{path}: format {fmt}'
    assert size % frame_bytes == 0, f'{path}: data size {size}'
    assert body + size <= len(data), f'{path}: states {size} bytes, holds {len(data) - body}'
    assert riff_size == body + size - 8, f'{path}: RIFF size {riff_size}, data {size}'
    return data[body:body + size]


def frames(pcm):
    return len(pcm) // FRAME_BYTES


def find_frame(haystack, needle, after=0):
    """Where needle starts in haystack on a frame boundary, or -1."""
    at = haystack.find(needle, after * FRAME_BYTES)
    while at >= 0 and at % FRAME_BYTES != 0:
        at = haystack.find(needle, at + 1)
    return at // FRAME_BYTES if at >= 0 else -1


def common_frames(a, b):
    """How many leading frames a and b share."""
    n = min(len(a), len(b)) // FRAME_BYTES
    low, high = 0, n
    while low < high:
        mid = (low + high + 1) // 2
        if a[:mid * FRAME_BYTES] == b[:mid * FRAME_BYTES]:
            low = mid
        else:
            high = mid - 1
    return low


def saturated_sum(a, b):
    """a + b sample by sample, clamped to 16 bits; the shorter is padded
    with silence."""
    count = max(len(a), len(b)) // 2
    a = a + bytes(count * 2 - len(a))
    b = b + bytes(count * 2 - len(b))
    left = struct.unpack(f'<{count}h', a)
    right = struct.unpack(f'<{count}h', b)
    return struct.pack(f'<{count}h', *(max(-32768, min(32767, x + y))
                                        for x, y in zip(left, right)))


class RecordingTest(SystemTestCase):

    def start(self, name, *args):
        return self.launch(name, command(name) + [str(a) for a in args])

    def controller(self, out, *args, library=None, quality='high'):
        """zel5-ctl recording into out, once its window is registered; with
        the quality asked for, which zel5-convert makes bit for bit."""
        ctl = self.start('zel5-ctl', 'record', '--library', library or WAV_ENCODER,
                         '--provider', 1, '--out', self.path(out), '--quality', quality, *args)
        ctl.wait_line(r'waiting up to')
        return ctl

    def user_request(self, ctl):
        """SIGUSR1 to the controller; under the runner, its request event,
        found through the window it registered."""
        if not RUNNER:
            ctl.send(signal.SIGUSR1)
            return
        runtime = os.path.join(self.env['ZEL5_RUNTIME_DIR'], 'zel5')
        registrations = glob.glob(os.path.join(runtime, 'window-*'))
        self.assertEqual(len(registrations), 1, registrations)
        with open(registrations[0]) as f:
            window = f.read().strip()
        run_to_end(RUNNER + [USER_REQUEST, window])

    def stop_controller(self, ctl):
        """SIGTERM to the controller; under the runner, which has no signal
        to send, the host's stream ends the recording."""
        if not RUNNER:
            ctl.send(signal.SIGTERM)

    def end_host(self, host):
        """The host's exit status after SIGTERM; under the runner, once its
        streams have ended by themselves."""
        if not RUNNER:
            host.send(signal.SIGTERM)
        return host.finish()

    def signal_pcm(self, name, rate, channels, seconds, source, gain, mix=(RATE, 2),
                   quality='high'):
        """What the converter makes of a generator's whole signal, in the mix
        format (rate, channels), as the host generates it."""
        doubles = self.path(name + '.f64')
        run_tool('zel5-signal', '--rate', rate, '--channels', channels, '--seconds', seconds,
                 '--signal', source, '--gain', gain, doubles)
        return self.converted(doubles, rate, channels, mix, quality)

    def converted(self, source, rate, channels, mix=(RATE, 2), quality='high'):
        """zel5-ctl's default is the high-quality conversion."""
        out = f'{source}.{quality}.{mix[0]}.{mix[1]}.s16'
        run_tool('zel5-convert', '--in-rate', rate, '--in-channels', channels,
                 '--out-rate', mix[0], '--out-channels', mix[1], '--quality', quality,
                 source, out)
        with open(out, 'rb') as f:
            return f.read()

    def assertSamePcm(self, actual, expected):
        if actual != expected:
            at = common_frames(actual, expected)
            self.fail(f'{frames(actual)} frames where {frames(expected)} were expected; '
                      f'they differ from frame {at} on')

    def assertSliceOf(self, pcm, whole, at_least_seconds):
        """pcm is whole from some frame on, unbroken; returns that frame."""
        self.assertGreaterEqual(frames(pcm), at_least_seconds * RATE)
        start = find_frame(whole, pcm[:1024])
        self.assertGreaterEqual(start, 0, 'the recording does not start with the signal')
        self.assertEqual(common_frames(pcm, whole[start * FRAME_BYTES:]), frames(pcm),
                         'the recording leaves the signal')
        return start

    def test_one_stream_is_recorded_exactly_to_its_end(self):
        wav = self.path('noise.wav')
        run_tool('zel5-signal', '--rate', RATE, '--channels', 2, '--seconds', 3,
                 '--signal', 'noise', '--gain', 0.9, wav)
        expected = self.converted(wav, RATE, 2)
        ctl = self.controller('take')
        host = self.start('zel5-host', wav)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        recorded = read_wav(self.path('take.wav'))
        start = self.assertSliceOf(recorded, expected, 1.5)
        # zel5-ctl's start is in the block before the plug-in links.
        self.assertEqual(start, 0, 'the take does not begin with the first buffer')
        self.assertEqual(start + frames(recorded), frames(expected),
                         'the end of the stream is missing')

    # The mix format zel5-ctl asks for: stereo at the stream's rate unless
    # --rate and --channels say otherwise, whatever stream links first.

    def assertWholeStream(self, recorded, expected):
        """The take is the stream converted, from its first frame to its
        end."""
        self.assertGreater(len(recorded), 0)
        self.assertEqual(recorded, expected[:len(recorded)],
                         'the take is not the stream from its first frame on')
        self.assertEqual(len(recorded), len(expected), 'the end of the stream is missing')

    def test_a_mono_stream_that_links_first_still_records_stereo(self):
        expected = self.signal_pcm('mono', 22050, 1, 3, 'noise', 0.8, mix=(22050, 2))
        ctl = self.controller('mono')
        host = self.start('zel5-host', '--rate', 22050, '--channels', 1, '--seconds', 3,
                          '--gain', 0.8, 'noise')
        line, _ = ctl.wait_line(r'Recording')
        self.assertIn('quality high, mix 22050 Hz stereo', line)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertWholeStream(read_wav(self.path('mono.wav'), 22050, 2), expected)

    def test_rate_and_channels_asked_for_fix_the_mix_format(self):
        # Both conversions, each to the format asked for.
        expected = self.signal_pcm('stereo', RATE, 2, 3, 'noise', 0.8, mix=(16000, 1),
                                   quality='classic')
        ctl = self.controller('asked', '--rate', 16000, '--channels', 1, quality='classic')
        host = self.start('zel5-host', '--seconds', 3, '--gain', 0.8, 'noise')
        line, _ = ctl.wait_line(r'Recording')
        self.assertIn('quality classic, mix 16000 Hz mono', line)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertTrue(any(line == 'Mix:       16000 Hz mono' for line in ctl.seen), ctl.seen)
        self.assertWholeStream(read_wav(self.path('asked.wav'), 16000, 1), expected)

        expected = self.signal_pcm('stereo', RATE, 2, 3, 'noise', 0.8, mix=(48000, 2))
        ctl = self.controller('high', '--rate', 48000)
        host = self.start('zel5-host', '--seconds', 3, '--gain', 0.8, 'noise')
        line, _ = ctl.wait_line(r'Recording')
        self.assertIn('quality high, mix 48000 Hz stereo', line)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertWholeStream(read_wav(self.path('high.wav'), 48000, 2), expected)

    def test_two_streams_are_mixed_as_the_saturated_sum_of_their_conversions(self):
        # The stereo stream links first and sets the mix format; the mono one
        # joins once the recording runs, so it is converted from its first
        # sample. A joining ring is mixed from the mixer's read position, up
        # to a pump interval before it arrived: the test finds that offset.
        stereo = self.signal_pcm('stereo', RATE, 2, 4, 'noise', 0.8)
        mono = self.signal_pcm('mono', 22050, 1, 3, 'noise', 0.8)
        ctl = self.controller('mix')
        host = self.start('zel5-host', '--seconds', 4, '--gain', 0.8, 'noise',
                          '--rate', 22050, '--channels', 1, '--seconds', 3, '--start', 2,
                          '--gain', 0.8, 'noise')
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        recorded = read_wav(self.path('mix.wav'))

        start = find_frame(stereo, recorded[:1024])
        self.assertGreaterEqual(start, 0, 'the mix does not start with the stereo stream')
        stereo_part = stereo[start * FRAME_BYTES:]
        alone = common_frames(recorded, stereo_part)
        self.assertLess(alone, frames(recorded), 'the mono stream is not in the mix')
        # The mono stream's first frames may round to silence, so it may have
        # begun a little before the first frame that differs. Each offset is
        # tried on a window first, and the whole mix checked for the one that
        # fits.
        window = 4096 * FRAME_BYTES
        here = alone * FRAME_BYTES
        for joined in range(alone, max(alone - 64, 0) - 1, -1):
            into = (alone - joined) * FRAME_BYTES
            if recorded[here:here + window] == saturated_sum(stereo_part[here:here + window],
                                                             mono[into:into + window]):
                break
        else:
            self.fail(f'no offset of the mono stream near frame {alone} gives the mix')
        self.assertSamePcm(recorded,
                           saturated_sum(stereo_part, bytes(joined * FRAME_BYTES) + mono))
        self.assertLessEqual(abs(joined - (frames(stereo_part) - 2 * RATE)),
                             (PUMP_SECONDS + 0.5) * RATE,
                             'the mono stream joined far from two seconds before the end')

    def test_pause_leaves_out_the_paused_interval(self):
        noise = self.signal_pcm('noise', RATE, 2, 20, 'noise', 0.5)
        ctl = self.controller('paused')
        # Under the runner the stream's end stops the recording, a few
        # seconds after the resume.
        self.start('zel5-host', '--seconds', 10 if RUNNER else 20, 'noise')
        _, began = ctl.wait_line(r'Recording')
        time.sleep(1.5)
        self.user_request(ctl)
        _, paused = ctl.wait_line(r'Paused')
        time.sleep(2.0)
        self.user_request(ctl)
        _, resumed = ctl.wait_line(r'Recording')
        time.sleep(1.5)
        self.stop_controller(ctl)
        _, stopped = ctl.wait_line(r'Stopped')
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        recorded = read_wav(self.path('paused.wav'))

        first = find_frame(noise, recorded[:1024])
        self.assertGreaterEqual(first, 0)
        before = common_frames(recorded, noise[first * FRAME_BYTES:])
        rest = recorded[before * FRAME_BYTES:]
        self.assertGreater(frames(rest), 0, 'nothing was recorded after the pause')
        second = find_frame(noise, rest[:1024], first + before)
        self.assertGreaterEqual(second, 0, 'what follows the pause is not the signal')
        self.assertEqual(common_frames(rest, noise[second * FRAME_BYTES:]), frames(rest))
        gap = (second - (first + before)) / RATE
        recording = (paused - began) + (stopped - resumed)
        tolerance = PUMP_SECONDS + 0.2
        self.assertAlmostEqual(gap, resumed - paused, delta=tolerance)
        self.assertAlmostEqual(frames(recorded) / RATE, recording, delta=tolerance)

    def test_a_stream_marked_by_the_other_plugin_is_left_out(self):
        unmarked = self.signal_pcm('unmarked', RATE, 2, 3, 'noise', 0.5)
        ctl = self.controller('marked')
        host = self.start('zel5-host', '--seconds', 3, 'noise',
                          '--mark', '--seconds', 3, '--gain', 0.9, 'sine:1000')
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        recorded = read_wav(self.path('marked.wav'))
        start = self.assertSliceOf(recorded, unmarked, 1.5)
        self.assertEqual(start + frames(recorded), frames(unmarked))

    def test_a_killed_controller_leaves_a_valid_file_and_the_next_one_records(self):
        noise = self.signal_pcm('noise', RATE, 2, 20, 'noise', 0.5)
        first = self.controller('first')
        host = self.start('zel5-host', '--seconds', 20, 'noise')
        first.wait_line(r'Recording')
        time.sleep(1.5)
        first.kill()

        second = self.controller('second', '--duration', 1)
        self.assertEqual(second.finish(), 0, second.errors)
        self.assertIsNone(host.process.poll(), 'the host did not go on')
        self.assertEqual(self.end_host(host), 0, host.errors)

        kept = read_wav(self.path('first.wav'))
        # Half a second at least: on a busy machine the last service before
        # the kill may come late.
        kept_at = self.assertSliceOf(kept, noise, 0.5)
        again = read_wav(self.path('second.wav'))
        again_at = self.assertSliceOf(again, noise, 0.5)
        self.assertGreaterEqual(again_at, kept_at + frames(kept))

    def test_a_plugin_unloaded_while_recording_stops_the_recording_first(self):
        # The host takes the plug-in out while its stream still plays, with
        # no stream closing first: the unload itself must stop the recording.
        noise = self.signal_pcm('noise', RATE, 2, 20, 'noise', 0.5)
        ctl = self.controller('unloaded')
        host = self.start('zel5-host', '--unload-at', 3, '--seconds', 20, 'noise')
        ctl.wait_line(r'Recording')
        ctl.wait_line(r'Stopped')
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertTrue(any('stream 1 left open' in line for line in host.seen), host.seen)
        self.assertSliceOf(read_wav(self.path('unloaded.wav')), noise, 1.5)

    def test_a_killed_host_leaves_the_file_readable_to_its_last_block(self):
        noise = self.signal_pcm('noise', RATE, 2, 20, 'noise', 0.5)
        ctl = self.controller('cut')
        host = self.start('zel5-host', '--seconds', 20, 'noise')
        ctl.wait_line(r'Recording')
        time.sleep(2.0)
        host.kill()
        self.assertEqual(ctl.finish(), 1)
        self.assertTrue(any('lost the link' in line for line in ctl.errors), ctl.errors)
        self.assertSliceOf(read_wav(self.path('cut.wav')), noise, 1.0)

    def test_a_failed_start_names_the_library_that_cannot_be_loaded(self):
        library = 'libnothere.dll' if RUNNER else 'libnothere.so'
        missing = self.path('nowhere/' + library)
        ctl = self.controller('failed', library=missing)
        # A stream that ends by itself soon where the host cannot be signalled.
        host = self.start('zel5-host', '--seconds', 5 if RUNNER else 20, 'noise')
        self.assertEqual(ctl.finish(), 1)
        self.assertIn(f"Cannot start encoder. Library '{library}' cannot be loaded.",
                      '\n'.join(ctl.errors))
        self.assertFalse(os.path.exists(self.path('failed.wav')))
        self.assertEqual(self.end_host(host), 0, host.errors)


    # Existing files: never replaced unless asked, and {n} picks a free name.

    def test_an_existing_file_is_left_alone_and_the_start_fails_saying_why(self):
        taken = self.path('take.wav')
        with open(taken, 'wb') as f:
            f.write(b'an earlier take')
        ctl = self.controller('take')
        host = self.start('zel5-host', '--seconds', 5 if RUNNER else 20, 'noise')
        self.assertEqual(ctl.finish(), 1)
        errors = '\n'.join(ctl.errors)
        self.assertIn("zel5-ctl: Cannot open encoder 'WAV PCM 16-bit'.\n", errors + '\n')
        self.assertIn(f'{os.path.basename(taken)}: ', errors)
        self.assertIn('use --force to replace it, or another --out', errors)
        with open(taken, 'rb') as f:
            self.assertEqual(f.read(), b'an earlier take')
        self.assertEqual(self.end_host(host), 0, host.errors)

    def test_force_replaces_an_existing_file(self):
        wav = self.path('noise.wav')
        run_tool('zel5-signal', '--rate', RATE, '--channels', 2, '--seconds', 3,
                 '--signal', 'noise', '--gain', 0.9, wav)
        expected = self.converted(wav, RATE, 2)
        with open(self.path('take.wav'), 'wb') as f:
            f.write(b'an earlier take' * 100000)
        ctl = self.controller('take', '--force')
        host = self.start('zel5-host', wav)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertSliceOf(read_wav(self.path('take.wav')), expected, 1.5)

    def test_a_counter_in_the_name_takes_the_first_free_number(self):
        for taken in ('take-1.wav', 'take-3.wav'):
            with open(self.path(taken), 'wb') as f:
                f.write(b'an earlier take')
        ctl = self.controller('take-{n}')
        host = self.start('zel5-host', '--seconds', 3, 'noise')
        line, _ = ctl.wait_line(r'Recording')
        self.assertIn('take-2.wav', line)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertGreater(frames(read_wav(self.path('take-2.wav'))), RATE)
        with open(self.path('take-1.wav'), 'rb') as f:
            self.assertEqual(f.read(), b'an earlier take')


def run_cases(*required, configure=None):
    """The command line of every script that starts the system's programs:
    --bin, the options named in required (each with a value), the
    emulator's --runner and --suffix, --user-request, then unittest names.
    Sets this module's settings of the programs, lets configure take the
    rest from the parsed arguments, and runs the cases."""
    global BIN, WAV_ENCODER, RUNNER, SUFFIX, USER_REQUEST
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    for option in required:
        parser.add_argument(option, required=True)
    parser.add_argument('--runner', default='', help='the emulator command, "|" between arguments')
    parser.add_argument('--suffix', default='', help="the programs' file name suffix")
    parser.add_argument('--user-request', help='the program that makes the user request')
    parser.add_argument('names', nargs='*')
    args = parser.parse_args()
    BIN, WAV_ENCODER = args.bin, getattr(args, 'wav_encoder', None)
    RUNNER = args.runner.split('|') if args.runner else []
    SUFFIX, USER_REQUEST = args.suffix, args.user_request
    if configure is not None:
        configure(args)
    unittest.main(argv=[sys.argv[0], '-v'] + args.names)


def main():
    def need_user_request(args):
        if args.runner and not args.user_request:
            sys.exit('recording_test.py: --runner needs --user-request')

    run_cases('--wav-encoder', configure=need_user_request)


if __name__ == '__main__':
    main()
