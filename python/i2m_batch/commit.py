"""Putting a converted pair in place in its case folder, with the files that
go with it, in the converter's order and under its invariant.

The work file is the set's key: a grid description, time file or manifest
without it is refused by everything that reads a pair, since they all start
from the work file. The manifest comes after the pair and names it. The new
set lies complete and synced in work/, with its manifest there too (the
intent); then the earlier work file leaves its name, the earlier manifest
goes, the time files, the grid description and the work file take their
names, the manifest last, and the folder is flushed. So at every moment the
folder holds the earlier set with its manifest, the new set with its own, or
a set without its work file or without its manifest; while the intent lies
in work/ the next conversion of the case completes the commit before it
starts (complete() is a commit that finds some steps done)."""
import contextlib
import os

from i2m_common.chain import DATE_FILE, REFERENCE_DATE_FILE
from i2m_common.files import sync_dir

from . import files
from .documents import Manifest

MANIFEST = "manifest.json"


def names_of(manifest: Manifest) -> list[str]:
    """The files of the set MANIFEST describes, in the order they take their names: the key last."""
    times = [DATE_FILE] + ([REFERENCE_DATE_FILE] if manifest.attempt.reference_time else [])
    return times + [f.name for f in manifest.pair.files]


def intend(work: str, manifest: Manifest) -> None:
    """Writes the new set's manifest into WORK: from now on the commit is the case's to complete."""
    files.write_document(os.path.join(work, MANIFEST), manifest)


def _unlink(path: str) -> None:
    with contextlib.suppress(FileNotFoundError):
        os.unlink(path)


def complete(folder: str, work: str) -> bool:
    """Commits the set whose manifest lies in WORK into FOLDER, from wherever an earlier commit was cut
    off; False when there is no such set."""
    intent = os.path.join(work, MANIFEST)
    manifest = files.read_document(intent, Manifest)
    if manifest is None:
        return False
    names = names_of(manifest)
    key = names[-1]
    if os.path.lexists(os.path.join(work, key)):
        _unlink(os.path.join(folder, key))
    _unlink(os.path.join(folder, MANIFEST))
    if REFERENCE_DATE_FILE not in names:
        _unlink(os.path.join(folder, REFERENCE_DATE_FILE))
    for name in names + [MANIFEST]:
        if os.path.lexists(os.path.join(work, name)):
            os.rename(os.path.join(work, name), os.path.join(folder, name))
    sync_dir(folder)
    files.remove_tree(work)
    return True
