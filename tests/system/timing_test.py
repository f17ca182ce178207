#!/usr/bin/env python3
"""The recording keeps time, end to end: zel5-host plays streams at six rates,
each with a click at the start of every second of its own time, through the
plug-in into one recording, and the clicks are found in the recorded file to
a part of a frame (click_locator.py). Each stream's clicks must lie exactly
the mix rate apart over the whole take, and every stream must sit where the
host played it against the first stream, which sets the timeline: within one
host block (the grain with which the host hands audio; 40 ms here, from one
thread) once each rate's filter delay, measured with zel5-convert on a
single click, is taken out.

The first stream's rate sets the mix: 48 kHz, then 44.1 kHz. The start is
taken inside the connect, or at a later pump (zel5_start_controller); a
stream joins between the start and the first mix, the others later. The
streams' start times differ in their fractions of a second and their clicks
in loudness, so every click in the mix is told apart.

The filter delays, in frames of the mix, as measured with the rate
correction (each case measures its own and prints them); the pairs that the
L/M factors give exactly have the cascade's alone:

    into 48000 Hz from  8000 Hz 8.0, 11025 Hz 16.8, 22050 Hz 16.8,
                       32000 Hz 1.8, 44100 Hz 62.3;
    into 44100 Hz from  8000 Hz 17.5, 11025 Hz 5.0, 22050 Hz 1.4,
                       32000 Hz 27.7, 48000 Hz 76.5.

Usage: timing_test.py --bin DIR --wav-encoder PATH --start-controller PATH
       [--runner 'CMD|ARG...' --suffix .exe] [unittest names...]
"""

import math
import sys

import click_locator
import recording_test
from recording_test import run_tool
from system_program import SystemTestCase

START_CONTROLLER = None

# The host hands every block at its time from one thread, so no thread's
# lateness puts one stream's blocks ahead of another's. The blocks are the
# shortest that are whole numbers of frames at every rate here (11025 Hz
# makes them 40 ms), so each stream's blocks keep their place in the others':
# with 10 ms blocks, those of 11025 and 22050 Hz (110 and 221 frames) drift
# across them.
HOST_OPTIONS = ['--single-thread', '--block', 40]
BLOCK_SECONDS = 0.04
TAKE_SECONDS = 16.5
# The loudness that tells each stream's clicks apart: steps of a fifth at
# least, where the locator measures a click to a few parts in a thousand.
GAINS = (0.6, 0.5, 0.4, 0.3, 0.2, 0.1)
LEVEL_MATCH = 0.05
# What the locator and a measured delay may add to a placement.
MEASURING = 1.0


class Stream:
    """One stream of a take: rate, channels, when the host opens it (its
    fraction of a second its own) and its clicks' gain."""

    def __init__(self, rate, channels, start, gain):
        self.rate, self.channels, self.start, self.gain = rate, channels, start, gain
        # Every stream ends within the take, its last click whole.
        self.seconds = math.floor(TAKE_SECONDS - start) + 0.5
        self.clicks = int(self.seconds) + 1

    def host_args(self):
        return ['--rate', self.rate, '--channels', self.channels, '--start', self.start,
                '--seconds', self.seconds, '--gain', self.gain, 'click']

    def __str__(self):
        return f'{self.rate} Hz from {self.start} s'


# The first stream sets the mix. The second opens 0.728 s in: after a start
# taken at a pump (half a second after the link) and before the first mix
# (half a second after that). The rest join later, at fractions of a second
# 80 ms apart at least and clear of where a stream mixed early would land
# (just after a pump start). Each joins 8, 14, 20, 26 or 32 ms into a block
# of the first stream, later in it than every stream before: a stream is
# placed against the least that the streams before it hold, and then every
# one of those has handed the block it is in, so it lands within a block of
# where it came, 32 ms at most.
TAKES = {
    48000: [(48000, 1, 0.0), (32000, 1, 0.728), (44100, 1, 1.094), (22050, 1, 2.22),
            (11025, 1, 3.346), (8000, 1, 4.432)],
    44100: [(44100, 2, 0.0), (22050, 1, 0.728), (48000, 2, 1.094), (8000, 1, 2.22),
            (32000, 1, 3.346), (11025, 2, 4.432)],
}


def plan(mix_rate):
    return [Stream(rate, channels, start, gain)
            for (rate, channels, start), gain in zip(TAKES[mix_rate], GAINS)]


def clicks_by_stream(pcm, streams):
    """Where each stream's clicks begin, in frames of the recording, told
    apart by their loudness; and the clicks of no stream's loudness."""
    found = [[] for _ in streams]
    strays = []
    for click in click_locator.locate_clicks(pcm):
        k = min(range(len(streams)), key=lambda k: abs(math.log(click.level / streams[k].gain)))
        if abs(click.level / streams[k].gain - 1) <= LEVEL_MATCH:
            found[k].append(click.frame)
        else:
            strays.append(click)
    return found, strays


def recording_start(frames, mix_rate, wall_start):
    """The first stream's time at the recording's first frame, in seconds,
    from its clicks: the n-th was played n seconds in. The wall clock's
    guess tells n; the clicks tell the start to a part of a frame."""
    numbers = [round(frame / mix_rate + wall_start) for frame in frames]
    return sum(n - frame / mix_rate for n, frame in zip(numbers, frames)) / len(frames)


class TimingTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-timing-'

    def filter_delay(self, rate, mix_rate, channels):
        """Frames of the mix by which the converter delays a click of this
        rate: one click through zel5-convert, with silence put before its
        output so that the locator sees it whole."""
        if rate == mix_rate:
            return 0.0
        doubles = self.path(f'click-{rate}.f64')
        converted = self.path(f'click-{rate}-{mix_rate}.wav')
        run_tool('zel5-signal', '--rate', rate, '--channels', 1, '--seconds', 0.5,
                 '--signal', 'click', '--gain', 0.5, doubles)
        run_tool('zel5-convert', '--in-rate', rate, '--in-channels', 1, '--out-rate', mix_rate,
                 '--out-channels', channels, doubles, converted)
        pcm = click_locator.read_wav(converted)
        lead = mix_rate // 10
        silence = type(pcm.samples)('h', bytes(2 * lead * channels))
        clicks = click_locator.locate_clicks(pcm._replace(samples=silence + pcm.samples))
        self.assertEqual(len(clicks), 1, f'{rate} Hz into {mix_rate} Hz: {clicks}')
        return clicks[0].frame - lead

    def record(self, streams, where):
        """Plays the streams into one recording, its start taken where
        asked; returns its PCM and the first stream's time at the
        recording's first frame as the wall clock tells it, in seconds, good
        to a few hundredths."""
        out = self.path('take')
        ctl = self.launch('zel5_start_controller', recording_test.RUNNER + [
            START_CONTROLLER, where, recording_test.WAV_ENCODER, '1', out])
        ctl.wait_line(r'^waiting')
        host = self.launch('zel5-host', recording_test.command('zel5-host') + [
            str(a) for a in HOST_OPTIONS + [a for s in streams for a in s.host_args()]])
        _, opened = host.wait_line(r'stream 1 open')
        _, began = ctl.wait_line(r'^Recording')
        self.assertEqual(host.finish(patience=TAKE_SECONDS + 30), 0, host.errors)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        return click_locator.read_wav(out + '.wav'), began - opened

    def check_take(self, mix_rate, where):
        streams = plan(mix_rate)
        reference = streams[0]
        delays = [self.filter_delay(s.rate, mix_rate, reference.channels) for s in streams]
        pcm, wall_start = self.record(streams, where)
        self.assertEqual((pcm.rate, pcm.channels), (mix_rate, reference.channels))
        found, strays = clicks_by_stream(pcm, streams)
        self.assertGreater(len(found[0]), 2, f'the first stream left {found[0]}')
        start = recording_start(found[0], mix_rate, wall_start)

        faults = []
        if where == 'connect' and abs(start) * mix_rate > MEASURING:
            faults.append(f'the recording begins {start:.3f} s into the first stream, not with '
                          'it: the start was not taken inside the connect')
        if where == 'pump' and not start < streams[1].start < start + 0.5:
            faults.append(f'the start was taken {start:.3f} s into the first stream: '
                          f'{streams[1]} does not join between the start and the first mix')
        if strays:
            faults.append(f'clicks of no stream\'s loudness: {strays[:5]}')

        report = [f'{mix_rate} Hz mix, started at the {where} {start:.3f} s into the first stream']
        # A click that began within a few milliseconds of the recording's
        # start may have been cut, and need not be found.
        first_whole = math.ceil(start + 2 * click_locator.CLICK_SECONDS)
        for k, (stream, frames, delay) in enumerate(zip(streams, found, delays)):
            # Where the host played click 0, in frames of the mix. Each click
            # found is the nearest one played, so a stream placed up to half
            # a second wrong is still measured.
            origin = (stream.start - start) * mix_rate + delay
            numbers = [round((frame - origin) / mix_rate) for frame in frames]
            expected = range(first_whole if k == 0 else 0, stream.clicks)
            if (not numbers or numbers != list(range(numbers[0], numbers[0] + len(numbers)))
                    or numbers[0] > expected[0] or numbers[-1] != expected[-1]):
                faults.append(f'{stream}: clicks {numbers} found, {list(expected)} played')
            if len(frames) < 2:
                continue
            # Whole take: every click where the first one and the mix rate put it.
            drift = max(abs(f - frames[0] - (n - numbers[0]) * mix_rate)
                        for n, f in zip(numbers, frames))
            spacing = (frames[-1] - frames[0]) / (numbers[-1] - numbers[0])
            if drift > MEASURING:
                faults.append(f'{stream}: clicks {spacing:.2f} frames apart, not {mix_rate}; '
                              f'{drift:.1f} frames off by the end of the take')
            # In step with the first stream.
            offset = frames[0] - origin - numbers[0] * mix_rate
            allowed = BLOCK_SECONDS * mix_rate
            if abs(offset) > allowed + MEASURING:
                faults.append(f'{stream}: click {numbers[0]} {offset:+.1f} frames '
                              f'({offset / mix_rate * 1000:+.1f} ms) from where it was played; '
                              f'a host block is {allowed:.0f}')
            report.append(f'  {stream}: clicks {numbers[0]} to {numbers[-1]}, '
                          f'{spacing:.3f} frames apart, click {numbers[0]} {offset:+.1f} frames '
                          f'from where it was played, filter delay {delay:.2f}')
        print('\n'.join(report), file=sys.stderr)
        self.assertFalse(faults, '\n'.join(faults))

    def test_48k_mix_started_inside_the_connect(self):
        self.check_take(48000, 'connect')

    def test_48k_mix_started_at_a_pump(self):
        self.check_take(48000, 'pump')

    def test_44k_mix_started_inside_the_connect(self):
        self.check_take(44100, 'connect')

    def test_44k_mix_started_at_a_pump(self):
        self.check_take(44100, 'pump')


def main():
    def take_start_controller(args):
        global START_CONTROLLER
        START_CONTROLLER = args.start_controller

    recording_test.run_cases('--wav-encoder', '--start-controller',
                             configure=take_start_controller)


if __name__ == '__main__':
    main()
