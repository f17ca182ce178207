"""Finds the clicks of the `click` signal (zel5-signal, zel5-host) in 16-bit
PCM, to a small part of a frame, however the converter changed their rate.

A click is a 4 ms burst of 1 kHz under a Hann window. Its energy is
symmetric about its centre, and its squared samples are band-limited far
below any rate it is recorded at, so the energy centroid of its samples is
the centre of the burst, whatever the phase of the sampling. The filters of
a rate change smear a click and delay its centroid by a few frames at
most; that delay is the same for every click of one rate pair, so spacings
come out exact and a delay is measured once.
"""

import array
import sys
import wave
from typing import NamedTuple

CLICK_SECONDS = 0.004
FULL_SCALE = 32767  # what the converter makes of 1.0


class Click(NamedTuple):
    frame: float  # where the burst begins: its centroid less half its length
    level: float  # its peak, in the units of zel5-signal's --gain


class Pcm(NamedTuple):
    rate: int
    channels: int
    samples: array.array  # interleaved int16


def read_wav(path):
    """A 16-bit PCM WAV file's rate, channels and samples."""
    with wave.open(path, 'rb') as f:
        if f.getsampwidth() != 2:
            raise ValueError(f'{path}: {8 * f.getsampwidth()}-bit samples, not 16')
        samples = array.array('h', f.readframes(f.getnframes()))
        if sys.byteorder != 'little':
            samples.byteswap()
        return Pcm(f.getframerate(), f.getnchannels(), samples)


def write_wav(path, pcm):
    with wave.open(path, 'wb') as f:
        f.setnchannels(pcm.channels)
        f.setsampwidth(2)
        f.setframerate(pcm.rate)
        samples = array.array('h', pcm.samples)
        if sys.byteorder != 'little':
            samples.byteswap()
        f.writeframes(samples.tobytes())


def locate_clicks(pcm, floor=0.01):
    """Every click whose peak passes floor (in --gain units), in order.

    A click is the frames whose energy passes the floor, joined across gaps
    shorter than a click (the tone's own zero crossings), measured over its
    span widened by a click's length on each side. A click that close to
    either end of the samples may be cut, and is left out.
    """
    channels = pcm.channels
    frames = len(pcm.samples) // channels
    energy = [sum(pcm.samples[i * channels + c] ** 2 for c in range(channels))
              for i in range(frames)] if channels > 1 else [s * s for s in pcm.samples]
    threshold = channels * (floor * FULL_SCALE) ** 2
    length = CLICK_SECONDS * pcm.rate
    reach = int(length) + 1
    loud = [i for i, e in enumerate(energy) if e >= threshold]
    spans = []
    for i in loud:
        if spans and i - spans[-1][1] <= reach:
            spans[-1][1] = i
        else:
            spans.append([i, i])
    clicks = []
    for first, last in spans:
        begin, end = first - reach, last + reach + 1
        if begin < 0 or end > frames:
            continue
        total = sum(energy[begin:end])
        moment = sum(i * energy[i] for i in range(begin, end))
        # A Hann window squared averages 3/8 over the burst, a tone squared
        # 1/2: the burst's energy is peak² × length × 3/16 per channel.
        peak = (total / channels / (length * 3 / 16)) ** 0.5 / FULL_SCALE
        clicks.append(Click(moment / total - length / 2, peak))
    return clicks
