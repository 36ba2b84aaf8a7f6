"""A case folder OUTDIR/TIME and the state its files and lock say it is in.

case.json     what was prepared: files, grib2input options, programs, preparation
attempt.json  a conversion that started: its preparation and attempt number
result.json   how that attempt ended (written last, so it marks the end)
manifest.json what the pair in the folder was made from
.lock         held while a conversion runs
work/         the attempt's own folder; previous/ the earlier attempt's logs
"""
import os

from i2m_common import chain

from . import files, locks
from .documents import AttemptRecord, Prepared, Result

LOGS = ("grib2input.log", "Input2ModelData.log", "inspect_work_file.log")
# The order of the summary's counts, and of the state's meaning in the docs; absent is a time the
# forecast series expects that no file gave.
STATES = ("ok", "failed", "stopped", "implausible", "interrupted", "running", "pending", "absent")
# The states of a conversion that came to its end.
ENDED = ("ok", "failed", "stopped", "implausible")


def work_file_name(time: str) -> str:
    """The work file of the valid time TIME, as grib2input and the converter name it."""
    return chain.work_file(chain.field_file(time))


class Case:
    def __init__(self, folder: str) -> None:
        self.folder = folder

    def path(self, name: str) -> str:
        return os.path.join(self.folder, name)

    def prepared(self) -> Prepared | None:
        return files.read_document(self.path("case.json"), Prepared)

    def state(self) -> tuple[str, Result | None]:
        """(state, result) of the case; result is the ended attempt's record or None."""
        if locks.is_held(self.path(".lock")):
            return "running", None
        prepared = self.prepared()
        attempt = files.read_document(self.path("attempt.json"), AttemptRecord)
        if prepared is None or attempt is None or attempt.preparation != prepared.preparation:
            return "pending", None
        result = files.read_document(self.path("result.json"), Result)
        if result is None or result.attempt != attempt.attempt:
            return "interrupted", None
        return result.state, result
