"""A program of the system running in its own process, for the end-to-end
tests: its output read line by line as it comes, its end awaited with a
guard against a hang; and the test case that gives each test a scratch
folder and runtime folder of its own and ends its programs."""

import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

# Long enough for a sanitizer build on a busy machine; only a fault runs
# it out.
PATIENCE = 30.0


class Program:
    """command is the whole command line, the program first; popen goes to
    subprocess.Popen as it is."""

    def __init__(self, name, command, env, **popen):
        self.name = name
        self.process = subprocess.Popen(
            command, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **popen)
        self.lines = queue.Queue()
        self.seen = []
        self.errors = []
        self._readers = [
            threading.Thread(target=self._read, args=(self.process.stdout, self.lines.put)),
            threading.Thread(target=self._read, args=(self.process.stderr, self.errors.append)),
        ]
        for reader in self._readers:
            reader.daemon = True
            reader.start()

    @staticmethod
    def _read(stream, put):
        for line in stream:
            put(line.rstrip('\n'))

    def wait_line(self, pattern, patience=PATIENCE):
        """The first line from now on that matches pattern, and when it came."""
        deadline = time.monotonic() + patience
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f'{self.name} never printed /{pattern}/; it printed '
                                     f'{self.seen} and on stderr {self.errors}')
            try:
                line = self.lines.get(timeout=min(left, 0.2))
            except queue.Empty:
                continue
            self.seen.append(line)
            if re.search(pattern, line):
                return line, time.monotonic()

    def finish(self, patience=PATIENCE):
        """The exit status, once the program has ended by itself."""
        try:
            status = self.process.wait(timeout=patience)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError(f'{self.name} did not end; it printed {self.seen}')
        for reader in self._readers:
            reader.join(timeout=5)
        while not self.lines.empty():
            self.seen.append(self.lines.get())
        return status

    def send(self, number):
        self.process.send_signal(number)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close(self):
        """Ends the program if it runs and closes its pipes once read."""
        self.kill()
        for reader in self._readers:
            reader.join(timeout=5)
        self.process.stdout.close()
        self.process.stderr.close()


class SystemTestCase(unittest.TestCase):
    """Each test gets a scratch folder, a runtime folder for the windows'
    registrations (so parallel tests never find each other's controller),
    and its programs ended and the folder removed when it ends."""

    SCRATCH_PREFIX = 'zel5-system-'

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix=self.SCRATCH_PREFIX)
        self.env = dict(os.environ, ZEL5_RUNTIME_DIR=os.path.join(self.scratch, 'runtime'))
        os.makedirs(self.env['ZEL5_RUNTIME_DIR'])
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def launch(self, name, command, **popen):
        """Starts command (the program first) as the program called name."""
        program = Program(name, command, self.env, **popen)
        self.programs.append(program)
        return program
