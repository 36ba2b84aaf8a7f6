"""The GRIB files of a batch sorted by valid time, and the files that cannot be used, with the reason."""
import fnmatch
import os
import stat
import subprocess
from dataclasses import dataclass, field

from .documents import Refused


def time_key(date: str, hhmm: str) -> str:
    """The valid time as grib2input names it: YYYYMMDDHH, with the minutes when they are not 00."""
    hhmm = f"{int(hhmm):04d}"
    return date + hhmm[:2] if hhmm[2:] == "00" else date + hhmm


@dataclass
class GribFile:
    """A file's messages of one valid time, and their grid points; `source`
    is the file given, of which a split file's piece is a part."""

    path: str
    messages: int
    points: int
    source: str = ""


@dataclass
class Sorted:
    times: dict[str, list[GribFile]] = field(default_factory=dict)
    refused: list[Refused] = field(default_factory=list)
    # The forecast reference times of each time's messages.
    references: dict[str, set[str]] = field(default_factory=dict)

    def refuse(self, path: str, reason: str) -> None:
        self.refused.append(Refused(path, reason))

    def add(self, time: str, path: str, messages: int, points: int, source: str) -> None:
        self.times.setdefault(time, []).append(GribFile(path, messages, points, source))

    def reference(self, time: str) -> str | None:
        """The reference time of TIME when its messages agree on one."""
        found = self.references.get(time, set())
        return next(iter(found)) if len(found) == 1 else None


def candidates(files: list[str], folder: str | None, pattern: str) -> list[str]:
    """The files given, then those of FOLDER whose names match PATTERN, in name order. Whatever matches
    is a candidate: a folder, a FIFO or a link that leads nowhere is named among the refused files, not
    passed over."""
    found = list(files)
    if folder is not None:
        found += [os.path.join(folder, name) for name in sorted(os.listdir(folder))
                  if fnmatch.fnmatchcase(name, pattern)]
    return found


def _usable(paths: list[str], out: Sorted) -> list[str]:
    """The readable regular files among PATHS, each once, as absolute paths; the rest refused in OUT."""
    seen: dict[tuple[int, int], str] = {}
    usable = []
    for path in [os.path.abspath(p) for p in paths]:
        if "\n" in path:
            out.refuse(path, "a file name with a line break")
            continue
        try:
            st = os.stat(path)
        except OSError as e:
            out.refuse(path, f"cannot read: {e.strerror}")
            continue
        if not stat.S_ISREG(st.st_mode):
            out.refuse(path, "not a regular file")
        elif not os.access(path, os.R_OK):
            out.refuse(path, "cannot read: Permission denied")
        elif (st.st_dev, st.st_ino) in seen:
            out.refuse(path, f"the same file as {seen[st.st_dev, st.st_ino]}")
        else:
            seen[st.st_dev, st.st_ino] = path
            usable.append(path)
    return usable


@dataclass
class Listed:
    """What a file's headers give: {time: (messages, points)} of the messages
    read, their reference times, and the fault that ended the reading, if any."""

    times: dict[str, tuple[int, int]] = field(default_factory=dict)
    references: dict[str, set[str]] = field(default_factory=dict)
    error: str | None = None


def _listed(grib2input: str, paths: list[str]) -> dict[str, Listed]:
    """What each of PATHS holds, from one grib2input --list-times."""
    r = subprocess.run([grib2input, "--list-times", "--", *paths], capture_output=True)
    found: dict[str, Listed] = {}
    for raw in r.stdout.splitlines():
        kind, _, rest = os.fsdecode(raw).partition("\t")
        fields = rest.split("\t", 3)
        if kind == "time" and len(fields) == 4 and fields[1].isdigit() and fields[2].isdigit():
            time, messages, points, path = fields
            found.setdefault(path, Listed()).times[time] = (int(messages), int(points))
        elif kind == "reference" and len(fields) >= 3:
            time, reference, path = rest.split("\t", 2)
            found.setdefault(path, Listed()).references.setdefault(time, set()).add(reference)
        elif kind == "error" and len(fields) >= 2:
            reason, path = rest.split("\t", 1)
            found.setdefault(path, Listed()).error = reason[len(path) + 2:] if reason.startswith(path + ": ") \
                else reason
    if r.returncode not in (0, 2) or set(found) != set(paths):
        # A decoder that crashed on one file: each file on its own, so that only that one is refused.
        if len(paths) == 1:
            found = {paths[0]: Listed(error=f"grib2input --list-times {_ended(r.returncode)} on it; "
                                            "the file is probably corrupt")}
        else:
            for path in paths:
                found.update(_listed(grib2input, [path]))
    return found


def _ended(status: int) -> str:
    return f"was killed by signal {-status}" if status < 0 else f"ended with status {status}"


def sort_by_time(grib2input: str, paths: list[str], split_dir: str) -> Sorted:
    """Sorts PATHS by valid time; a file of several times is split into SPLIT_DIR with grib_copy."""
    out = Sorted()
    usable = _usable(paths, out)
    listing = _listed(grib2input, usable) if usable else {}
    for index, path in enumerate(usable):
        listed = listing[path]
        for time, references in listed.references.items():
            out.references.setdefault(time, set()).update(references)
        if not listed.times:
            out.refuse(path, listed.error or "holds no GRIB message")
        elif len(listed.times) == 1 or listed.error:
            # A file cut short goes whole to each time its messages name: the
            # conversion fails naming the file and the message, and a rerun
            # reaches it once the file is mended.
            for time, (messages, points) in listed.times.items():
                out.add(time, path, messages, points, path)
        else:
            _split(path, os.path.join(split_dir, str(index)), listed.times, out)
    return out


def _split(path: str, folder: str, times: dict[str, tuple[int, int]], out: Sorted) -> None:
    os.makedirs(folder)
    r = subprocess.run(["grib_copy", path, os.path.join(folder, "[validityDate]_[validityTime].grib")],
                       capture_output=True, text=True, errors="replace")
    if r.returncode != 0:
        lines = [line for line in r.stderr.splitlines() if line.strip()]
        why = lines[-1].strip() if lines else "grib_copy failed"
        out.refuse(path, f"cannot split by valid time: {why}")
        return
    for name in sorted(os.listdir(folder)):
        date, hhmm = name[:-len(".grib")].split("_")
        time = time_key(date, hhmm)
        messages, points = times.get(time, (0, 0))
        out.add(time, os.path.join(folder, name), messages, points, path)
