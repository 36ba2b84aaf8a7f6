"""A case folder OUTDIR/TIME and the state its files and lock say it is in.

case.json     what was prepared: files, grib2input options, programs, preparation
attempt.json  a conversion that started: its preparation and attempt number
result.json   how that attempt ended (written last, so it marks the end)
manifest.json what the pair in the folder was made from
.lock         held while a conversion runs
work/         the attempt's own folder; previous/ the earlier attempt's logs
"""
import os

from . import files, locks

LOGS = ("grib2input.log", "Input2ModelData.log", "inspect_work_file.log")
# The order of the summary's counts, and of the state's meaning in the docs.
STATES = ("ok", "failed", "stopped", "implausible", "interrupted", "running", "pending")


def work_file_name(time):
    return f"fields_{time}.bin.MULwrk"


class Case:
    def __init__(self, folder):
        self.folder = folder
        self.time = os.path.basename(os.path.normpath(folder))

    def path(self, name):
        return os.path.join(self.folder, name)

    def prepared(self):
        return files.read_json(self.path("case.json"))

    def state(self):
        """(state, result) of the case; result is the ended attempt's record or None."""
        if locks.is_held(self.path(".lock")):
            return "running", None
        prepared = self.prepared()
        attempt = files.read_json(self.path("attempt.json"))
        if prepared is None or attempt is None or attempt.get("preparation") != prepared.get("preparation"):
            return "pending", None
        result = files.read_json(self.path("result.json"))
        if result is None or result.get("attempt") != attempt.get("attempt"):
            return "interrupted", None
        return result["state"], result
