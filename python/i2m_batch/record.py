"""OUTDIR/batch.json: every time ever prepared in OUTDIR, with its files, options, state and reason, and
every preparation with the files it refused. Only the holder of OUTDIR's lock writes it."""
import os

from . import files
from .case import Case


def path(outdir):
    return os.path.join(outdir, "batch.json")


def load(outdir):
    return files.read_json(path(outdir)) or {"times": {}, "preparations": []}


def save(outdir, record):
    files.write_json(path(outdir), record)


def refresh(outdir, record):
    """Brings each time's state and reason up to date from its case folder."""
    for time in sorted(record["times"]):
        entry = record["times"][time]
        state, result = Case(os.path.join(outdir, time)).state()
        entry["state"] = state
        for key in ("program", "status", "reason", "seconds", "bytes", "ended"):
            entry[key] = result.get(key) if result else None


def refused(record):
    """The files the latest preparation refused."""
    return record["preparations"][-1].get("refused", []) if record["preparations"] else []
