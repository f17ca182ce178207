#!/usr/bin/env python3
"""How long the host's calls into the plug-in take while it records, for
every output format: zel5-host plays eight streams of mixed rates, channels
and depths for a minute, zel5-ctl records their mix with one encoder
provider and stops by itself while they still play, and zel5-host's
latency report gives each buffer call's, close's and the unload's time.

A case fails when calls the plug-in is meant to keep short took longer
than 10 ms at more than two instants (the connect at the first buffer is
left out, see below; calls that overlap are one instant: a virtual
machine's host that takes the cores away, as this machine's did for about
4% of the time, holds every stream's call at once, seen up to 14 ms,
while work of the plug-in's on a host thread, such as encoding, comes back
at every pump), when
the stop took longer than 50 ms (its goal is 20 ms: it waits for the
encoder to write what is queued), or when the file does not hold the
minute. zel5-host's --latency-budget holds every call to the stop's
margin; the test holds the calls but the stop to the 10 ms one. It prints
the figures the goals speak of (p50, p99, p99.9, the longest buffer call,
the connect, the stop, the longest close, the unload) as a row of a
Markdown table, and the whole table when several cases ran in one process.
The goals themselves are printed, not asserted: a shared machine's timing
is no test. The row ends with the CPU time the calls used on their own
threads (p99.9 and longest, of every call, the connect and the stop too;
n/a where the host does not measure it), which leaves out the time a
thread waited for a core: the plug-in's own work.

The host's playback threads run at real-time priority (--audio-priority
realtime), as a real host runs its buffer threads: at normal priority a
call would also count the time its thread waits for a core behind the
encoder's writer or any other program's thread, which is not the plug-in's
work. Where the system refuses that priority (no root, CAP_SYS_NICE or
rtprio limit) the host plays at normal priority and says so, and the case
prints which priority its figures were taken at.

The stop: zel5-ctl's --duration writes the stop command, which the plug-in
carries out at its next pump, on some stream's buffer call, while the
streams still play. The host cannot tell that call from the others, so the
test finds it: the longest call over 1 ms that was running within 0.25 s
of zel5-ctl printing Stopped, on the host's clock (the plug-in publishes
Stopped from inside the stop call; both readings may be late). When no
call over 1 ms was running then, the stop took 1 ms or less.

The connect: zel5-ctl waits before the host starts, so the plug-in links on
the first stream's first buffer, and the start it finds waiting runs inside
that connect. The host cannot tell a connect from other calls either, so
the first stream plays alone for its first 250 ms and the budget holds from
200 ms on (--latency-budget-from), room for a thread that starts late on a
busy machine: every call of the others, and all but the first stream's
first 20, are held to it.

Usage: latency_test.py --bin DIR --wav-encoder PATH [--library PATH
       --decoder PATH --providers PATH] [--seconds S]
       [--runner 'CMD|ARG...' --suffix .exe] [unittest names...]

--library is zel5enc-sndfile, --decoder and --providers the test tools that
decode its files and list its providers; without them the sndfile cases
skip. --seconds is how long a case records (default 60).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import unittest

import recording_test
from system_program import SystemTestCase

WAV_ENCODER = None
LIBRARY = None
DECODER = None
PROVIDERS = None
SECONDS = 60.0

MIX_RATE = 48000
# The margins, in milliseconds: of every call but the stop, and of the
# stop (and so of every call, through zel5-host's budget). 10 ms rather
# than 5: on this machine of two shared cores a plain call was seen at
# 5.2 ms when other work took both cores.
BUDGET_MS = 10
STOP_BUDGET_MS = 50
# The first stream plays alone this long; the budget holds from a little
# before the others join.
ALONE_SECONDS = 0.25
BUDGET_FROM_SECONDS = 0.2
# How long the streams play on after the recording's planned end: the
# stop comes within a pump (0.5 s) of it, and they must still play then.
TAIL_SECONDS = 2.0
# How far from zel5-ctl's Stopped the stop call may lie, either way: both
# the host's time zero and Stopped are this script's readings of two
# programs' lines, each late by as much as the machine keeps the script
# from reading. Pumps are 0.5 s apart.
STOP_SLACK_SECONDS = 0.25
# Instants at which calls may go over BUDGET_MS: the stalls of a shared
# virtual machine.
ALLOWED_STALLS = 2

# rate, channels, bits, signal, start: 8 to 96 kHz, mono and stereo, 8 to
# 32 bits, joining over the first seconds. The first links.
STREAMS = [
    (44100, 2, 16, 'chord', 0.0),
    (96000, 2, 24, 'noise', ALONE_SECONDS),
    (8000, 1, 8, 'melody', 0.3),
    (48000, 2, 32, 'sweep:20-20000', 0.4),
    (22050, 1, 16, 'sine:1000', 0.5),
    (32000, 2, 16, 'click', 1.0),
    (11025, 1, 8, 'noise', 2.0),
    (16000, 2, 24, 'sine:440', 5.0),
]
GAIN = 0.1  # all eight together stay below full scale

# Rows printed so far in this process: the table at the end.
ROWS = []
HEADER = (f'| format | buffer calls | p50 | p99 | p99.9 | longest, connect and stop aside | '
          f'over 1 ms, connect and stop aside | over {BUDGET_MS} ms, connect and stop aside | '
          f'connect | stop | longest close | unload | p99.9 CPU | longest CPU |\n'
          f'|---|---|---|---|---|---|---|---|---|---|---|---|---|---|')


def milliseconds(nanoseconds):
    return f'{nanoseconds / 1e6:.3f} ms'


def cpu_milliseconds(nanoseconds):
    """A CPU time figure of the report, null where it was not measured."""
    return 'n/a' if nanoseconds is None else milliseconds(nanoseconds)


def host_arguments():
    """zel5-host's command line for the eight streams, all ending together
    TAIL_SECONDS after the recording's planned end."""
    end = SECONDS + TAIL_SECONDS
    args = ['--audio-priority', 'realtime', '--latency-budget', STOP_BUDGET_MS,
            '--latency-budget-from', BUDGET_FROM_SECONDS]
    for rate, channels, bits, signal, start in STREAMS:
        args += ['--rate', rate, '--channels', channels, '--bits', bits, '--gain', GAIN,
                 '--start', start, '--seconds', f'{end - start:g}', signal]
    return args


def report_of(host):
    for line in host.seen:
        if line.startswith('zel5-host: latency json '):
            return json.loads(line[len('zel5-host: latency json '):])
    raise AssertionError(f'zel5-host printed no latency report: {host.seen}')


def slow_calls(report):
    """Every buffer call over 1 ms: (at, took, stream), in nanoseconds."""
    return [(call['at_ns'], call['ns'], stream['id'])
            for stream in report['streams'] for call in stream['slow']]


def stop_call(report, stopped_at):
    """The stop: the longest call over 1 ms running within the slack of
    zel5-ctl's Stopped, as (took, at, stream), or None when it took 1 ms or
    less."""
    stop_at = int(stopped_at * 1e9)
    slack = int(STOP_SLACK_SECONDS * 1e9)
    stops = [(took, at, stream) for at, took, stream in slow_calls(report)
             if at <= stop_at + slack and at + took >= stop_at - slack]
    return max(stops) if stops else None


def instants(calls):
    """The calls (took, at, stream) grouped by overlap: one list each."""
    groups = []
    for took, at, stream in sorted(calls, key=lambda call: call[1]):
        if groups and at <= max(a + t for t, a, _ in groups[-1]):
            groups[-1].append((took, at, stream))
        else:
            groups.append([(took, at, stream)])
    return groups


class LatencyTest(SystemTestCase):

    SCRATCH_PREFIX = 'zel5-latency-'

    @classmethod
    def tearDownClass(cls):
        if len(ROWS) > 1:
            print('\n' + HEADER + '\n' + '\n'.join(ROWS), file=sys.stderr)

    def start(self, name, *args):
        return self.launch(name, recording_test.command(name) + [str(a) for a in args])

    def frames_recorded(self, path, sndfile):
        """The file's frames at the mix rate, as a player decodes them."""
        if not sndfile:
            return recording_test.frames(recording_test.read_wav(path, MIX_RATE, 2))
        result = subprocess.run([DECODER, path, path + '.s16'], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, f'{path} does not decode: {result.stderr}')
        fields = dict(item.split('=') for item in result.stdout.split())
        self.assertEqual((int(fields['rate']), int(fields['channels'])), (MIX_RATE, 2))
        return int(fields['frames'])

    def record(self, name, library, provider, extension):
        sndfile = library == LIBRARY
        ctl = self.start('zel5-ctl', 'record', '--library', library, '--provider', provider,
                         '--out', self.path('take'), '--duration', f'{SECONDS:g}',
                         '--rate', MIX_RATE, '--channels', 2)
        ctl.wait_line(r'waiting up to')
        host = self.start('zel5-host', *host_arguments())
        _, loaded = host.wait_line(r'^zel5-host: plug-in loaded')
        ctl.wait_line(r'^zel5-ctl: Recording')
        _, stopped = ctl.wait_line(r'^zel5-ctl: Stopped', patience=SECONDS + 30)
        self.assertEqual(ctl.finish(), 0, ctl.errors)
        status = host.finish(patience=TAIL_SECONDS + 30)
        report = report_of(host)
        row = self.row(name, report, stopped - loaded)
        longest = [line for line in host.seen if 'longest buffer calls over 1 ms' in line]
        print(f'\n{name}: playback threads at {report["audio_priority"]} priority\n' +
              '\n'.join(longest) + '\n' + HEADER + '\n' + row, file=sys.stderr)
        ROWS.append(row)

        self.assertLess(stopped - loaded, SECONDS + TAIL_SECONDS - 0.5,
                        'the stop came after the streams had ended')
        frames = self.frames_recorded(self.path('take.' + extension), sndfile)
        self.assertGreaterEqual(frames, SECONDS * MIX_RATE,
                                f'{frames} frames recorded, {SECONDS:g} s asked for')
        self.assertEqual(status, 0, host.errors)
        stop = stop_call(report, stopped - loaded)
        from_ns = int(BUDGET_FROM_SECONDS * 1e9)
        over = [(took, at, stream) for at, took, stream in slow_calls(report)
                if at >= from_ns and took > BUDGET_MS * 1e6
                and (stop is None or (took, at, stream) != stop)]
        self.assertLessEqual(len(instants(over)), ALLOWED_STALLS,
                             f'calls over {BUDGET_MS} ms besides the stop, by instant '
                             f'(took, at, stream in nanoseconds): {instants(over)}')

    def row(self, name, report, stopped_at):
        """The figures of one case: the stop is the longest call over 1 ms
        running within the slack of zel5-ctl's Stopped."""
        everything = report['all']
        stop = '1 ms or less'
        found = stop_call(report, stopped_at)
        if found:
            took, at, stream = found
            stop = milliseconds(took)
            print(f'\n{name}: the stop call took {stop}, stream {stream} at {at / 1e9:.3f} s; '
                  f'zel5-ctl printed Stopped at {stopped_at:.3f} s', file=sys.stderr)
        from_ns = int(BUDGET_FROM_SECONDS * 1e9)
        connect = [took for at, took, _ in slow_calls(report) if at < from_ns]
        later = [took for at, took, stream in slow_calls(report)
                 if at >= from_ns and (took, at, stream) != found]
        # Past the connect, only calls over 1 ms are listed with their time.
        longest = milliseconds(max(later)) if later else '1 ms or less'
        close = report['longest_close']
        return (f'| {name} | {everything["calls"]} | {milliseconds(everything["p50_ns"])} | '
                f'{milliseconds(everything["p99_ns"])} | {milliseconds(everything["p999_ns"])} | '
                f'{longest} | {len(later)} | {sum(took > BUDGET_MS * 1e6 for took in later)} | '
                f'{milliseconds(max(connect)) if connect else "1 ms or less"} | {stop} | '
                f'{milliseconds(close["ns"]) if close else "none"} | '
                f'{milliseconds(report["unload_ns"])} | '
                f'{cpu_milliseconds(everything["cpu_p999_ns"])} | '
                f'{cpu_milliseconds(everything["cpu_longest_ns"])} |')

    def sndfile(self, name, provider, extension):
        if LIBRARY is None:
            self.skipTest('zel5enc-sndfile was not given (--library)')
        offered = subprocess.run([PROVIDERS, LIBRARY], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, check=True).stdout
        if not re.search(rf'^{provider} ', offered, re.MULTILINE):
            self.skipTest(f'zel5enc-sndfile offers no provider {provider} here')
        self.record(name, LIBRARY, provider, extension)

    def test_wav(self):
        self.record('WAV (zel5enc-wav)', WAV_ENCODER, 1, 'wav')

    def test_sndfile_wav(self):
        self.sndfile('WAV (zel5enc-sndfile)', 10, 'wav')

    def test_flac(self):
        self.sndfile('FLAC', 11, 'flac')

    def test_vorbis(self):
        self.sndfile('Ogg Vorbis', 12, 'ogg')

    def test_opus(self):
        self.sndfile('Opus', 13, 'opus')

    def test_mp3(self):
        self.sndfile('MP3', 14, 'mp3')


def main():
    global WAV_ENCODER, LIBRARY, DECODER, PROVIDERS, SECONDS
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    parser.add_argument('--wav-encoder', required=True)
    parser.add_argument('--library')
    parser.add_argument('--decoder')
    parser.add_argument('--providers')
    parser.add_argument('--seconds', type=float, default=SECONDS)
    parser.add_argument('--runner', default='', help='the emulator command, "|" between arguments')
    parser.add_argument('--suffix', default='', help="the programs' file name suffix")
    parser.add_argument('names', nargs='*')
    args = parser.parse_args()
    if args.library and not (args.decoder and args.providers):
        sys.exit('latency_test.py: --library needs --decoder and --providers')
    recording_test.BIN = args.bin
    recording_test.RUNNER = args.runner.split('|') if args.runner else []
    recording_test.SUFFIX = args.suffix
    WAV_ENCODER = os.path.abspath(args.wav_encoder)
    LIBRARY = os.path.abspath(args.library) if args.library else None
    DECODER, PROVIDERS, SECONDS = args.decoder, args.providers, args.seconds
    unittest.main(argv=[sys.argv[0], '-v'] + args.names)


if __name__ == '__main__':
    main()
