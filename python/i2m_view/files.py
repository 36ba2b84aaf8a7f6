"""Opening inputs without blocking and writing outputs whole.

An input is opened non-blocking and then checked to be a regular file, so a
FIFO or a device under its name cannot hang or feed the viewer. An output is
written beside its name, synced and renamed over it, so a failure leaves the
earlier file or none, never a truncated one."""

import contextlib
import errno
import os
import stat
import tempfile


def open_regular(path):
    """A read-only descriptor of path; OSError naming path unless it is a
    regular file."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise OSError(f"{path}: not a regular file")
        os.set_blocking(fd, True)
    except BaseException:
        os.close(fd)
        raise
    return fd


def read_regular(path, limit):
    """The bytes of the regular file at path, at most `limit` + 1 of them."""
    fd = open_regular(path)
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


def require_writable_name(path):
    """OSError unless path is free or names a regular file: renaming over a
    device or a directory would replace it."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return
    if not stat.S_ISREG(mode):
        raise OutputError(errno.EEXIST, f"{path}: not a regular file; it is not replaced")


def write_all(path, data):
    """Writes the bytes `data` into the existing file at path, in large pieces."""
    view = memoryview(data).cast("B")
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC | os.O_CLOEXEC)
    try:
        while view:
            view = view[os.write(fd, view[:1 << 24]):]
    finally:
        os.close(fd)


class OutputError(OSError):
    """An output that cannot be written; the message names it as given."""


def _cannot_write(path, e):
    return OutputError(e.errno, f"cannot write {path}: {e.strerror or e}")


@contextlib.contextmanager
def staged(path):
    """Yields the name of a new temporary beside path to write; when the block
    ends normally, syncs it and renames it to path, else removes it. An
    OSError of the writing, which names no other file, becomes an
    OutputError naming path."""
    path = os.fspath(path)
    require_writable_name(path)
    folder, name = os.path.split(path)
    try:
        fd, temporary = tempfile.mkstemp(prefix=f".{name}.", dir=folder or ".")
        os.close(fd)
    except OSError as e:
        raise _cannot_write(path, e) from None
    try:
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
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise
    # The rename is only durable once the folder is: its failure leaves the
    # file complete under its name, so it is not reported.
    with contextlib.suppress(OSError):
        fd = os.open(folder or ".", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
