"""What the batch says while it runs: on a terminal one updating line, in a log one timestamped line per
event; nothing but errors with --quiet."""
import shlex
import sys
import time

from . import stamp


class Progress:
    def __init__(self, quiet, verbose, stream=sys.stderr):
        self.quiet, self.verbose, self.stream = quiet, verbose, stream
        self.tty = stream.isatty()
        self.total = self.done = self.failed = 0
        self.start = time.monotonic()
        self.shown = False

    def header(self, version, argv):
        if not self.quiet and (not self.tty or self.verbose):
            self._line(f"convert-many {version}: {shlex.join(argv)}")

    def say(self, text, verbose_only=False):
        if self.quiet or (verbose_only and not self.verbose):
            return
        self._line(text)

    def begin(self, total):
        self.total, self.start = total, time.monotonic()
        self._redraw()

    def finished(self, line):
        """LINE is convert-one's: time, state, seconds, bytes."""
        self.done += 1
        if line.split()[1:2] != ["ok"]:
            self.failed += 1
        if self.quiet:
            return
        if not self.tty or self.verbose:
            self._line(f"{self.done}/{self.total} {line}")
        self._redraw()

    def end(self):
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()
            self.shown = False

    def _line(self, text):
        if self.tty:
            self._clear()
            self.stream.write(text + "\n")
            self._redraw()
        else:
            self.stream.write(f"{stamp.now()} {text}\n")
        self.stream.flush()

    def _clear(self):
        if self.shown:
            self.stream.write("\r\033[K")
            self.shown = False

    def _redraw(self):
        if not self.tty or self.quiet or not self.total:
            return
        elapsed = time.monotonic() - self.start
        left = f", about {_clock(elapsed / self.done * (self.total - self.done))} left" if self.done else ""
        self._clear()
        self.stream.write(f"{self.done}/{self.total} done, {self.failed} not ok, {_clock(elapsed)} elapsed{left}")
        self.stream.flush()
        self.shown = True


def _clock(seconds):
    m, s = divmod(int(seconds + 0.5), 60)
    return f"{m // 60}:{m % 60:02d}:{s:02d}" if m >= 60 else f"{m}:{s:02d}"
