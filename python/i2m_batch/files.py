"""The batch's records, whole or absent: written beside, synced, renamed; read without following a link."""
import hashlib
import json
import os
import shutil
from collections.abc import Callable
from typing import TypeVar

from i2m_common.files import NotRegularFile, open_regular, write_atomic

from .documents import FileHash, from_json, to_json

T = TypeVar("T")


def write_document(path: str, document: object) -> None:
    write_atomic(path, json.dumps(to_json(document), indent=1, sort_keys=True) + "\n")


class BrokenRecord(Exception):
    """A record of the batch that is not what the batch writes."""

    def __init__(self, path: str, why: str) -> None:
        super().__init__(f"{path}: {why}")


def read_document(path: str, kind: type[T]) -> T | None:
    """The document of type KIND at PATH, or None when there is none; a link, or a document that is not
    one, is BrokenRecord."""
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
            return from_json(kind, json.loads(f.read()))
        except (ValueError, KeyError, TypeError) as e:
            raise BrokenRecord(path, f"not a record of the batch ({e})") from None


def sync_file(path: str) -> None:
    fd = open_regular(path, follow_links=False)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def size_and_sha256(path: str, stop: Callable[[], bool] = lambda: False) -> FileHash | None:
    """Size and SHA-256 of PATH, read in large pieces; None once STOP() turns true. Only a regular
    file is read (NotRegularFile else): a FIFO or a device under the name is never waited on."""
    digest = hashlib.sha256()
    size = 0
    with os.fdopen(open_regular(path), "rb") as f:
        while chunk := f.read(8 << 20):
            if stop():
                return None
            digest.update(chunk)
            size += len(chunk)
    return FileHash(os.path.abspath(path), size, digest.hexdigest())


def remove_tree(path: str) -> None:
    shutil.rmtree(path, ignore_errors=True)
