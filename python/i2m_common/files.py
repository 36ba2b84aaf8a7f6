"""Opening inputs without blocking and writing outputs whole.

An input is opened non-blocking and then checked to be a regular file, so a
FIFO or a device under its name cannot hang or feed a program. An output is
written beside its name, synced and renamed over it, so a failure leaves the
earlier file or none, never a truncated one."""

import contextlib
import errno
import os
import stat
import tempfile
from collections.abc import Iterator

from .chain import TEMPORARY_TAGS
from .interrupt import held

Path = str | os.PathLike[str]


def shown_name(path: Path) -> str:
    """The name as text for a title or an attribute, which take no undecodable
    bytes: those that are not UTF-8 as \\xHH."""
    return os.fsencode(path).decode("utf-8", "backslashreplace")


class NotRegularFile(OSError):
    """A name that is not a regular file where one is read."""


def open_regular(path: Path, follow_links: bool = True) -> int:
    """A read-only descriptor of path; NotRegularFile unless it is a regular
    file, OSError naming path when it cannot be opened (a link, too, unless
    `follow_links`)."""
    flags = os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC | (0 if follow_links else os.O_NOFOLLOW)
    fd = os.open(path, flags)
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise NotRegularFile(f"{os.fsdecode(path)}: not a regular file")
        os.set_blocking(fd, True)
    except BaseException:
        os.close(fd)
        raise
    return fd


def read_regular(path: Path, limit: int, follow_links: bool = True) -> bytes:
    """The bytes of the regular file at path, at most `limit` + 1 of them."""
    fd = open_regular(path, follow_links)
    try:
        data = bytearray()
        while len(data) <= limit:
            piece = os.read(fd, limit + 1 - len(data))
            if not piece:
                break
            data += piece
        return bytes(data)
    finally:
        os.close(fd)


class OutputError(OSError):
    """An output that cannot be written; the message names it as given."""


def require_writable_name(path: Path) -> None:
    """OutputError unless path is free or names a regular file: renaming over
    a device or a directory would replace it."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return
    if not stat.S_ISREG(mode):
        raise OutputError(errno.EEXIST, f"{os.fsdecode(path)}: not a regular file; it is not replaced")


def write_all(path: Path, data: bytes | bytearray | memoryview) -> None:
    """Writes `data` into the existing file at path, in large pieces."""
    view = memoryview(data).cast("B")
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC | os.O_CLOEXEC)
    try:
        while view:
            view = view[os.write(fd, view[:1 << 24]):]
    finally:
        os.close(fd)


def _cannot_write(path: str, e: OSError) -> OutputError:
    return OutputError(e.errno, f"cannot write {path}: {e.strerror or e}")


def sync_dir(path: Path) -> None:
    """Makes the names in the folder at path durable."""
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


@contextlib.contextmanager
def staged(path: Path) -> Iterator[str]:
    """Yields the name of a new temporary beside path to write; when the block
    ends normally, syncs it and renames it to path, else removes it. An
    OSError of the writing, which names no other file, becomes an
    OutputError naming path."""
    path = os.fspath(path)
    require_writable_name(path)
    folder, name = os.path.split(path)
    temporary = None
    try:
        # A signal that raises (i2m_common.interrupt) comes before the
        # temporary is made or after its name is known, never between.
        with held():
            try:
                fd, temporary = tempfile.mkstemp(prefix=f".{name}.{TEMPORARY_TAGS['python']}.", dir=folder or ".")
            except OSError as e:
                raise _cannot_write(path, e) from None
            os.close(fd)
        try:
            yield temporary
        except OSError as e:
            if e.filename not in (None, temporary) or isinstance(e, OutputError):
                raise
            raise _cannot_write(path, e) from None
        try:
            umask = os.umask(0)
            os.umask(umask)
            os.chmod(temporary, 0o666 & ~umask)
            fd = os.open(temporary, os.O_RDONLY | os.O_CLOEXEC)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
            require_writable_name(path)
            os.rename(temporary, path)
        except OutputError:
            raise
        except OSError as e:
            raise _cannot_write(path, e) from None
    except BaseException:
        with held():
            if temporary is not None:
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(temporary)
        raise
    # The rename is only durable once the folder is: its failure leaves the
    # file complete under its name, so it is not reported.
    with contextlib.suppress(OSError):
        sync_dir(folder or ".")


def write_atomic(path: Path, data: str | bytes) -> None:
    """Writes text or bytes as path, staged beside it: readers see the earlier
    content or the new, never a part."""
    with staged(path) as temporary:
        write_all(temporary, data.encode() if isinstance(data, str) else data)
