"""The batch's records, whole or absent: written beside, synced, renamed; read without following a link."""
import hashlib
import json
import os
import shutil

from i2m_common.files import NotRegularFile, open_regular, write_atomic


def write_json(path, value):
    write_atomic(path, json.dumps(value, indent=1, sort_keys=True) + "\n")


class BrokenRecord(Exception):
    """A record of the batch that is not what the batch writes."""

    def __init__(self, path, why):
        super().__init__(f"{path}: {why}")


def read_json(path):
    """The document at PATH, or None when there is none; a link or a broken document is BrokenRecord."""
    try:
        fd = open_regular(path, follow_links=False)
    except FileNotFoundError:
        return None
    except NotRegularFile:
        raise BrokenRecord(path, "not a regular file") from None
    except OSError as e:
        raise BrokenRecord(path, f"cannot read: {e.strerror}") from None
    with os.fdopen(fd, "rb") as f:
        try:
            return json.loads(f.read())
        except ValueError as e:
            raise BrokenRecord(path, f"not a record of the batch ({e})") from None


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
