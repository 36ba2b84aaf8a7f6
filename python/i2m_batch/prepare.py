"""Preparing times: every case lock is taken before anything changes, so a refused preparation changes
nothing; each case then gets its own copy of the split files it needs."""
import os
from typing import Any

from i2m_common.files import write_atomic

from . import files, record, stamp
from .documents import Batch, Entry, Planned, Preparation, Prepared, Refused
from .locks import Busy, Lock


class CaseBusy(Exception):
    def __init__(self, folder: str) -> None:
        super().__init__(f"{folder}: another batch is converting this case")


def _lock_all(outdir: str, times: list[str]) -> list[Lock]:
    locks: list[Lock] = []
    created = []
    try:
        for time in times:
            folder = os.path.join(outdir, time)
            if not os.path.isdir(folder):
                os.mkdir(folder)
                created.append(folder)
            try:
                locks.append(Lock(os.path.join(folder, ".lock")))
            except Busy:
                raise CaseBusy(folder) from None
    except BaseException:
        for lock in locks:
            lock.release()
        for folder in created:
            files.remove_tree(folder)
        raise
    return locks


def _place_inputs(folder: str, paths: list[str], split_dir: str | None, preparation: int) -> list[str]:
    """The case's GRIB files: pieces split from a file of several times move into FOLDER/split/; pieces
    of an earlier preparation that the case no longer uses go."""
    split = os.path.join(folder, "split")
    placed = []
    for i, path in enumerate(paths):
        if split_dir and path.startswith(split_dir + os.sep):
            os.makedirs(split, exist_ok=True)
            target = os.path.join(split, f"{preparation}-{i + 1}.grib")
            os.rename(path, target)
            path = target
        placed.append(path)
    if os.path.isdir(split):
        for name in os.listdir(split):
            if os.path.join(split, name) not in placed:
                os.unlink(os.path.join(split, name))
    return placed


def prepare(outdir: str, batch: Batch, times: dict[str, Planned], command: list[str], refused: list[Refused],
            split_dir: str | None = None, series: str | None = None) -> str:
    """Prepares TIMES in OUTDIR and records them in BATCH; returns the list file of this preparation (one
    case folder a line, in time order)."""
    order = sorted(times)
    locks = _lock_all(outdir, order)
    try:
        preparation = max((p.id for p in batch.preparations), default=0) + 1
        when = stamp.now()
        for time in order:
            folder = os.path.join(outdir, time)
            planned = times[time]
            values: dict[str, Any] = vars(planned) | {
                "files": _place_inputs(folder, planned.files, split_dir, preparation)}
            prepared = Prepared(**values, time=time, preparation=preparation, prepared=when)
            files.write_document(os.path.join(folder, "case.json"), prepared)
            batch.times[time] = Entry(**vars(prepared), state="pending")
        lists = os.path.join(outdir, "lists")
        os.makedirs(lists, exist_ok=True)
        listed = os.path.join(lists, f"{preparation}.txt")
        # The names as the file system holds them, for GNU parallel and the array tasks.
        write_atomic(listed, b"".join(os.fsencode(os.path.join(outdir, t)) + b"\n" for t in order))
        batch.preparations.append(Preparation(id=preparation, when=when, command=command, list=listed,
                                              times=order, refused=refused, series=series))
        record.save(outdir, batch)
        return listed
    finally:
        for lock in locks:
            lock.release()
