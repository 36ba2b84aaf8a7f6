"""Log lines: each begins with its UTC timestamp (stamp.py), in the batch's
log and in the log a case keeps of each program. A log that cannot be written
fails the program, as any other output would."""
import logging
import os
import sys
from typing import TextIO

from . import stamp


class Stamped(logging.Formatter):
    """'STAMP MESSAGE'."""

    def format(self, record: logging.LogRecord) -> str:
        return f"{stamp.at(record.created)} {record.getMessage()}"


class Raising:
    """A handler that raises what it cannot write instead of reporting it."""

    def handleError(self, record: logging.LogRecord) -> None:  # noqa: N802 - logging's name
        raise  # the error being handled


class StreamHandler(Raising, logging.StreamHandler):  # type: ignore[type-arg]
    pass


class FileHandler(Raising, logging.FileHandler):
    pass


def stamped_stream(name: str, stream: TextIO, level: int) -> logging.Logger:
    """The logger NAME, writing each line with its timestamp to STREAM."""
    logger = logging.getLogger(name)
    logger.propagate = False
    logger.handlers.clear()
    handler = StreamHandler(stream)
    handler.setFormatter(Stamped())
    logger.addHandler(handler)
    logger.setLevel(level)
    return logger


class CaseLog:
    """A program's log in a case folder, written anew: each line with its
    timestamp, flushed as it comes."""

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self._handler = FileHandler(path, mode="w", encoding="utf-8", errors="surrogateescape")
        self._handler.setFormatter(Stamped())
        # A logger of its own, outside logging's registry: one per file, closed with it.
        self._logger = logging.Logger(os.fspath(path), logging.INFO)
        self._logger.addHandler(self._handler)

    def line(self, text: str) -> None:
        self._logger.info(text)

    def close(self) -> None:
        self._logger.removeHandler(self._handler)
        self._handler.close()

    def __enter__(self) -> "CaseLog":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def lines(name: str, stamped: bool) -> tuple[logging.Logger, logging.Logger]:
    """The loggers of a program's lines on standard output and on standard error, each line flushed as
    it comes and, when STAMPED, with its timestamp."""
    found = []
    for stream, suffix in ((sys.stdout, "out"), (sys.stderr, "err")):
        logger = logging.getLogger(f"{name}.{suffix}")
        logger.propagate = False
        logger.handlers.clear()
        handler = StreamHandler(stream)
        handler.setFormatter(Stamped() if stamped else logging.Formatter("%(message)s"))
        logger.addHandler(handler)
        logger.setLevel(logging.INFO)
        found.append(logger)
    return found[0], found[1]
