"""Files that are whole or absent: written beside, flushed, renamed; read without following a link."""
import hashlib
import json
import os
import shutil
import stat


def write_atomic(path, data):
    """Writes bytes or text to PATH so that readers see the old content or the new, never a part."""
    if isinstance(data, str):
        data = data.encode()
    tmp = f"{path}.new.{os.getpid()}"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o644)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    except BaseException:
        os.close(fd)
        os.unlink(tmp)
        raise
    os.close(fd)
    os.rename(tmp, path)
    sync_dir(os.path.dirname(path) or ".")


def write_json(path, value):
    write_atomic(path, json.dumps(value, indent=1, sort_keys=True) + "\n")


class BrokenRecord(Exception):
    """A record of the batch that is not what the batch writes."""

    def __init__(self, path, why):
        super().__init__(f"{path}: {why}")


def read_json(path):
    """The document at PATH, or None when there is none; a link or a broken document is BrokenRecord."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        return None
    except OSError as e:
        raise BrokenRecord(path, f"cannot read: {e.strerror}") from None
    with os.fdopen(fd, "rb") as f:
        if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
            raise BrokenRecord(path, "not a regular file")
        try:
            return json.loads(f.read())
        except ValueError as e:
            raise BrokenRecord(path, f"not a record of the batch ({e})") from None


def sync_dir(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def sync_file(path):
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def size_and_sha256(path, stop=lambda: False):
    """Size and SHA-256 of PATH, read in large pieces; None once STOP() turns true."""
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        while chunk := f.read(8 << 20):
            if stop():
                return None
            digest.update(chunk)
            size += len(chunk)
    return {"path": os.path.abspath(path), "size": size, "sha256": digest.hexdigest()}


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)
