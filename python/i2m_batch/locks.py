"""The flock locks of the output folder and of each case folder."""
import fcntl
import os
import stat
from types import TracebackType

from i2m_common.files import NotRegularFile

from .files import BrokenRecord


class Busy(Exception):
    """Another batch holds the lock."""


class Lock:
    """A non-blocking exclusive flock on PATH, held until release() or the process ends."""

    def __init__(self, path: str) -> None:
        self.path = path
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, 0o644)
        try:
            _regular(fd, path)
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(fd)
            raise Busy(path) from None
        except BaseException:
            os.close(fd)
            raise
        self.fd: int | None = fd

    def release(self) -> None:
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self) -> "Lock":
        return self

    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: TracebackType | None) -> None:
        self.release()


def _regular(fd: int, path: str) -> None:
    """A lock is a regular file: anything else under its name is no lock of a batch."""
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        raise NotRegularFile(f"{path}: not a regular file")


def is_held(path: str) -> bool:
    """Whether some process holds the lock at PATH (a lock file that is not there is free)."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        return False
    try:
        try:
            _regular(fd, path)
        except NotRegularFile:
            raise BrokenRecord(path, "not a regular file") from None
        fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)
