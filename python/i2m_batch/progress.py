"""What the batch says while it runs, through the logger "convert-many": on a terminal one updating line,
with the messages above it; in a log one timestamped line per event; nothing but errors with --quiet."""
import logging
import shlex
import sys
import time
from typing import TextIO

from . import logs


class Progress:
    def __init__(self, quiet: bool, verbose: bool, stream: TextIO = sys.stderr) -> None:
        self.quiet, self.verbose, self.stream = quiet, verbose, stream
        self.tty = stream.isatty()
        self.total = self.done = self.failed = 0
        self.start = time.monotonic()
        self.shown = False
        level = logging.WARNING if quiet else logging.DEBUG if verbose else logging.INFO
        if self.tty:
            self.log = logging.getLogger("convert-many")
            self.log.propagate = False
            self.log.handlers.clear()
            self.log.addHandler(_Terminal(self))
            self.log.setLevel(level)
        else:
            self.log = logs.stamped_stream("convert-many", stream, level)
        # The command line and each finished time go into a log; a terminal shows them with -v.
        self.event = logging.DEBUG if self.tty else logging.INFO

    def header(self, version: str, argv: list[str]) -> None:
        self.log.log(self.event, "convert-many %s: %s", version, shlex.join(argv))

    def say(self, text: str, verbose_only: bool = False) -> None:
        self.log.log(logging.DEBUG if verbose_only else logging.INFO, "%s", text)

    def begin(self, total: int) -> None:
        self.total, self.start = total, time.monotonic()
        self._redraw()

    def finished(self, line: str) -> None:
        """LINE is convert-one's: time, state, seconds, bytes."""
        self.done += 1
        if line.split()[1:2] != ["ok"]:
            self.failed += 1
        self.log.log(self.event, "%d/%d %s", self.done, self.total, line)
        self._redraw()

    def end(self) -> None:
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()
            self.shown = False

    def _clear(self) -> None:
        if self.shown:
            self.stream.write("\r\033[K")
            self.shown = False

    def _redraw(self) -> None:
        if not self.tty or self.quiet or not self.total:
            return
        elapsed = time.monotonic() - self.start
        left = f", about {clock(elapsed / self.done * (self.total - self.done))} left" if self.done else ""
        self._clear()
        self.stream.write(f"{self.done}/{self.total} done, {self.failed} not ok, "
                          f"{clock(elapsed)} elapsed{left}")
        self.stream.flush()
        self.shown = True


class _Terminal(logs.Raising, logging.Handler):
    """A message above the progress line, which it draws again."""

    def __init__(self, progress: Progress) -> None:
        super().__init__()
        self.progress = progress

    def emit(self, record: logging.LogRecord) -> None:
        p = self.progress
        p._clear()
        p.stream.write(record.getMessage() + "\n")
        p._redraw()
        p.stream.flush()


def clock(seconds: float) -> str:
    """M:SS, or H:MM:SS from an hour."""
    m, s = divmod(int(seconds + 0.5), 60)
    return f"{m // 60}:{m % 60:02d}:{s:02d}" if m >= 60 else f"{m}:{s:02d}"
