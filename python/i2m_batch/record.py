"""OUTDIR/batch.json: every time ever prepared in OUTDIR, with its files, options, state and reason, and
every preparation with the files it refused. Only the holder of OUTDIR's lock writes it."""
import os

from . import files
from .case import Case
from .documents import Batch, Outcome, Refused


def path(outdir: str) -> str:
    return os.path.join(outdir, "batch.json")


def load(outdir: str) -> Batch:
    return files.read_document(path(outdir), Batch) or Batch()


def save(outdir: str, batch: Batch) -> None:
    files.write_document(path(outdir), batch)


def refresh(outdir: str, batch: Batch) -> None:
    """Brings each time's state and reason up to date from its case folder."""
    for time in sorted(batch.times):
        entry = batch.times[time]
        entry.state, result = Case(os.path.join(outdir, time)).state()
        entry.outcome = Outcome.of(result)


def refused(batch: Batch) -> list[Refused]:
    """The files the latest preparation refused."""
    return batch.preparations[-1].refused if batch.preparations else []
