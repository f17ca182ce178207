#!/usr/bin/env python3
"""The click locator, tested before the timing test trusts it: clicks of
zel5-signal put at known frames, one of them a frame later than the rest,
are found exactly there, in the file as made and after zel5-convert has
changed its rate.

Usage: click_locator_test.py --bin DIR [--runner 'CMD|ARG...' --suffix .exe]
       [unittest names...]
"""

import array
import sys

import click_locator
import recording_test
from recording_test import run_tool
from system_program import SystemTestCase

SECONDS = 4.5  # clicks 0 to 4
LEAD = 1000  # silent frames before the first click, so the locator sees it whole
SHIFTED = 2  # the click played one frame late
GAIN = 0.5


def shift_one_click(samples, rate, channels):
    """The signal behind LEAD silent frames, its click SHIFTED one frame
    later: a silent frame goes in just before it and one comes out of the
    silence after it, so no other click moves."""
    frame = array.array(samples.typecode, bytes(samples.itemsize * channels))
    before = (LEAD + SHIFTED * rate) * channels
    after = (LEAD + (SHIFTED + 1) * rate - 1) * channels
    moved = frame * LEAD + samples
    moved = moved[:before] + frame + moved[before:after] + moved[after + channels:]
    assert len(moved) == len(frame * LEAD + samples)
    return moved


def lateness(n):
    """How many frames later than n seconds in click n begins."""
    return 1 if n == SHIFTED else 0


class ClickLocatorTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-clicks-'

    def test_clicks_are_found_at_the_frames_they_were_put_at(self):
        # Rates whose click centre falls on a frame and between two, mono
        # and stereo.
        for rate, channels in ((8000, 1), (11025, 2), (44100, 1), (48000, 2)):
            with self.subTest(rate=rate, channels=channels):
                made = self.path(f'made-{rate}.wav')
                run_tool('zel5-signal', '--rate', rate, '--channels', channels,
                         '--seconds', SECONDS, '--signal', 'click', '--gain', GAIN, made)
                pcm = click_locator.read_wav(made)
                pcm = pcm._replace(samples=shift_one_click(pcm.samples, rate, channels))
                clicks = click_locator.locate_clicks(pcm)
                self.assertEqual(len(clicks), 5, clicks)
                for n, click in enumerate(clicks):
                    self.assertAlmostEqual(click.frame, LEAD + n * rate + lateness(n), delta=0.01,
                                           msg=f'click {n}')
                    self.assertAlmostEqual(click.level, GAIN, delta=0.005, msg=f'click {n}')

    def test_converted_clicks_are_found_where_the_rate_change_puts_them(self):
        # Rate pairs that the converter changes by exact factors, up and
        # down. A frame of the input is several frames of the output, or a
        # part of one.
        for rate, out_rate in ((8000, 48000), (11025, 44100), (32000, 48000), (48000, 32000),
                               (44100, 22050)):
            with self.subTest(rate=rate, out_rate=out_rate):
                made = self.path(f'made-{rate}.f64')
                run_tool('zel5-signal', '--rate', rate, '--channels', 1, '--seconds', SECONDS,
                         '--signal', 'click', '--gain', GAIN, made)
                with open(made, 'rb') as f:
                    doubles = array.array('d', f.read())
                if sys.byteorder != 'little':
                    doubles.byteswap()
                doubles = shift_one_click(doubles, rate, 1)
                if sys.byteorder != 'little':
                    doubles.byteswap()
                with open(made, 'wb') as f:
                    f.write(doubles.tobytes())
                converted = self.path(f'converted-{rate}-{out_rate}.wav')
                run_tool('zel5-convert', '--in-rate', rate, '--in-channels', 1,
                         '--out-rate', out_rate, '--out-channels', 1, made, converted)
                clicks = click_locator.locate_clicks(click_locator.read_wav(converted))
                self.assertEqual(len(clicks), 5, clicks)
                scale = out_rate / rate
                # The filters' delay: causal, and well under a millisecond.
                delay = clicks[0].frame - LEAD * scale
                self.assertGreater(delay, 0)
                self.assertLess(delay, out_rate / 1000)
                for n, click in enumerate(clicks):
                    self.assertAlmostEqual(click.frame,
                                           (LEAD + n * rate + lateness(n)) * scale + delay,
                                           delta=0.05, msg=f'click {n}')
                    self.assertAlmostEqual(click.level, GAIN, delta=0.01, msg=f'click {n}')


def main():
    recording_test.run_cases()


if __name__ == '__main__':
    main()
