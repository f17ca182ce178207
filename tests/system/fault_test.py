#!/usr/bin/env python3
"""The whole system under faults of the host, the controller and the disk:
zel5-host misbehaves as real hosts do (see its fault options), and the
plug-in must neither crash nor hold up the host's buffer calls, and must
record the streams that are sound exactly, as recording_test.py checks them.

Usage: fault_test.py --bin DIR --wav-encoder PATH
       [--runner 'CMD|ARG...' --suffix .exe --user-request PATH] [unittest names...]
"""

import os
import re
import resource
import signal
import subprocess
import time

import recording_test
from recording_test import FRAME_BYTES, RATE, command, frames, read_wav
from system_program import SystemTestCase

# The longest a buffer call may hold the host's thread: a connect waits up to
# 500 ms for each of its two messages; anything longer is a hang.
LONGEST_CALL = 2.0


def held_calls(host):
    """How long each buffer call that the host reported as slow took."""
    return [float(m.group(1)) for line in host.seen
            if (m := re.search(r'buffer call held for ([0-9.]+) s', line))]


class FaultTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-fault-'

    def setUp(self):
        super().setUp()
        # The helpers of the recording test, on this test's folders.
        self.recording = recording_test.RecordingTest()
        self.recording.scratch = self.scratch

    def start(self, name, *args, wrapper=(), **popen):
        return self.launch(name, list(wrapper) + command(name) + [str(a) for a in args], **popen)

    def controller(self, out, *args):
        # The classic conversion, which zel5-convert makes bit for bit.
        ctl = self.start('zel5-ctl', 'record', '--library', recording_test.WAV_ENCODER,
                         '--provider', 1, '--out', self.path(out), '--quality', 'classic', *args)
        ctl.wait_line(r'waiting up to')
        return ctl

    def assertNoHeldCall(self, host):
        self.assertTrue(all(t <= LONGEST_CALL for t in held_calls(host)), host.seen)

    def record(self, out, host_args, **popen):
        """Plays host_args with a controller recording into out; both must
        end by themselves and well. Returns the recording's PCM."""
        ctl = self.controller(out)
        host = self.start('zel5-host', *host_args, **popen)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertNoHeldCall(host)
        return read_wav(self.path(out + '.wav'))

    # The sound stream, and faulty ones beside it. The faulty streams are
    # silent (--gain 0) or record nothing, and open after the sound one, which
    # sets the mix format: the recording is the sound stream alone, to its
    # end, whatever the faulty ones did.
    SOUND = ['--seconds', 4, '--gain', 0.5, 'noise']
    BESIDE = {
        'stalled_stream': ['--start', 0.5, '--stall-at', 1, '--seconds', 5, '--gain', 0,
                           'noise'],
        'blocks_without_left': ['--start', 0.5, '--block-fault', 'no-left', '--seconds', 3,
                                'noise'],
        'stereo_without_right': ['--start', 0.5, '--block-fault', 'no-right', '--seconds', 3,
                                 '--gain', 0, 'noise'],
        'one_id_two_formats': ['--start', 0.5, '--id', 7, '--seconds', 3, '--gain', 0, 'noise',
                               '--start', 1, '--id', 7, '--rate', 22050, '--channels', 1,
                               '--seconds', 2, '--gain', 0, 'noise'],
        'thread_paused': ['--start', 0.5, '--pause', '1:2.5', '--seconds', 3, '--gain', 0,
                          'noise'],
    }

    def check_whole(self, name, host_args, signal_name, seconds, rate=RATE, channels=2):
        expected = self.recording.signal_pcm(name, rate, channels, seconds, signal_name, 0.5,
                                             quality='classic')
        # Silent streams that play before or after the sound one add silence.
        recorded = self.record(name, host_args)
        begin = (len(recorded) - len(recorded.lstrip(b'\0'))) // FRAME_BYTES * FRAME_BYTES
        end = len(recorded.rstrip(b'\0'))
        recorded = recorded[begin:end + (-end) % FRAME_BYTES]
        start = self.recording.assertSliceOf(recorded, expected, 2.0)
        self.assertEqual(start + frames(recorded), frames(expected),
                         'the end of the sound stream is missing')

    def test_faulty_streams_leave_the_sound_one_whole(self):
        for name, faulty in self.BESIDE.items():
            with self.subTest(name):
                self.check_whole(name, [*self.SOUND, *faulty], 'noise', 4)

    def test_a_stream_with_faulty_blocks_is_recorded_whole(self):
        # The faults that still hand every sample: empty blocks between
        # them, a stereo stream whose right is its left (a sweep's channels
        # are equal), blocks longer than a second, a pause of its thread.
        cases = {
            'empty_blocks': (['--block-fault', 'empty', *self.SOUND], 'noise', 4),
            'no_right_on_equal_channels': (
                ['--block-fault', 'no-right', '--seconds', 4, '--gain', 0.5, 'sweep:100-3000'],
                'sweep:100-3000', 4),
            'long_blocks': (['--block', 1500, '--seconds', 9, '--gain', 0.5, 'noise'],
                            'noise', 9),
            'blocks_longer_than_the_ring': (['--block', 3000, '--seconds', 12, '--gain', 0.5,
                                             'noise'], 'noise', 12),
            'paused_thread': (['--pause', '1.5:1.2', *self.SOUND], 'noise', 4),
            'thread_paused_longer_than_the_ring': (['--pause', '1.5:3', *self.SOUND], 'noise', 4),
        }
        for name, (host_args, signal_name, seconds) in cases.items():
            with self.subTest(name):
                self.check_whole(name, host_args, signal_name, seconds)

    def test_an_id_taken_again_with_another_format_is_recorded_in_it(self):
        # The first stream of id 7 stalls without closing, silent; a second
        # stream of id 7, mono at another rate, is the sound one.
        self.check_whole('reused_id', ['--id', 7, '--stall-at', 1, '--seconds', 8, '--gain', 0,
                                       'noise', '--start', 2, '--id', 7, '--rate', 22050,
                                       '--channels', 1, '--seconds', 4, '--gain', 0.5, 'noise'],
                         'noise', 4, rate=22050, channels=1)

    def test_a_hung_controller_holds_no_buffer_call_and_records_once_it_answers(self):
        if recording_test.RUNNER:
            self.skipTest('Windows programs under the runner cannot be stopped with SIGSTOP')
        ctl = self.controller('hung', '--duration', 2)
        ctl.send(signal.SIGSTOP)
        host = self.start('zel5-host', '--seconds', 20, 'noise')
        host.wait_line(r'stream 1 open')
        time.sleep(4.0)
        ctl.send(signal.SIGCONT)
        ctl.wait_line(r'Recording')
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        host.send(signal.SIGTERM)
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertNoHeldCall(host)
        self.assertGreater(frames(read_wav(self.path('hung.wav'))), RATE)

    def test_a_tick_count_wrapping_while_paused_still_brings_the_resume(self):
        # The plug-in's 32-bit millisecond tick count is the monotonic
        # clock's; a time namespace moves that clock for the host alone, so
        # that the count wraps about five seconds in. While paused nothing
        # fills the rings, so only the clock brings the pump that sees the
        # resume, and it must do so across the wrap.
        if recording_test.RUNNER:
            self.skipTest('the emulator keeps its own tick count')
        probe = subprocess.run(['unshare', '--time', '--monotonic', '1', 'true'],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            self.skipTest('no time namespace here (it needs root and Linux 5.6)')
        began = time.monotonic()
        now_ms = int(began * 1000)
        offset = ((2**32 - 5000 - now_ms) % 2**32) // 1000
        ctl = self.controller('wrap')
        host = self.start('zel5-host', '--seconds', 14, 'noise',
                          wrapper=['unshare', '--time', '--fork', '--monotonic', str(offset)])
        ctl.wait_line(r'Recording')
        ctl.send(signal.SIGUSR1)
        ctl.wait_line(r'Paused')
        time.sleep(max(0.0, began + 8.0 - time.monotonic()))
        ctl.send(signal.SIGUSR1)
        ctl.wait_line(r'Recording')
        self.assertEqual(host.finish(), 0, host.errors)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        self.assertNoHeldCall(host)
        self.assertGreater(frames(read_wav(self.path('wrap.wav'))), 3 * RATE)

    def test_a_full_disk_keeps_a_valid_file_of_what_fitted(self):
        if recording_test.RUNNER:
            self.skipTest('the file size limit would fall on the emulator, not the host')
        limit = 200000  # about a second of the mix format

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        expected = self.recording.signal_pcm('sound', RATE, 2, 4, 'noise', 0.5,
                                             quality='classic')
        recorded = self.record('full', self.SOUND, preexec_fn=limited)
        self.assertLessEqual(os.path.getsize(self.path('full.wav')), limit)
        self.assertGreater(frames(recorded), 0)
        self.recording.assertSliceOf(recorded, expected, 0.0)


def main():
    recording_test.run_cases('--wav-encoder')


if __name__ == '__main__':
    main()
