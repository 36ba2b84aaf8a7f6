"""The GRIB files of a batch sorted by valid time, and the files that cannot be used, with the reason."""
import fnmatch
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field


def time_key(date, hhmm):
    """The valid time as grib2input names it: YYYYMMDDHH, with the minutes when they are not 00."""
    hhmm = f"{int(hhmm):04d}"
    return date + hhmm[:2] if hhmm[2:] == "00" else date + hhmm


@dataclass
class Sorted:
    times: dict = field(default_factory=dict)  # time -> [{"path", "messages", "points"}]
    refused: list = field(default_factory=list)  # [{"file", "reason"}]

    def refuse(self, path, reason):
        self.refused.append({"file": path, "reason": reason})

    def add(self, time, path, messages, points):
        self.times.setdefault(time, []).append({"path": path, "messages": messages, "points": points})


def candidates(files, folder, pattern):
    """The files given, then those of FOLDER whose names match PATTERN, in name order; links are followed."""
    found = list(files)
    if folder is not None:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if fnmatch.fnmatchcase(name, pattern) and os.path.isfile(path):
                found.append(path)
    return found


def _usable(paths, out):
    """The readable regular files among PATHS, each once, as absolute paths; the rest refused in OUT."""
    seen = {}
    usable = []
    for path in map(os.path.abspath, paths):
        if "\n" in path:
            out.refuse(path, "a file name with a line break")
            continue
        try:
            st = os.stat(path)
        except OSError as e:
            out.refuse(path, f"cannot read: {e.strerror}")
            continue
        if not os.path.isfile(path):
            out.refuse(path, "not a regular file")
        elif not os.access(path, os.R_OK):
            out.refuse(path, "cannot read: Permission denied")
        elif (st.st_dev, st.st_ino) in seen:
            out.refuse(path, f"the same file as {seen[st.st_dev, st.st_ino]}")
        else:
            seen[st.st_dev, st.st_ino] = path
            usable.append(path)
    return usable


def _times_of(path):
    """{time: (messages, points)} of the file, or the reason it has none."""
    r = subprocess.run(["grib_get", "-p", "validityDate,validityTime,numberOfDataPoints", path],
                       capture_output=True, text=True, errors="replace")
    if r.returncode != 0:
        lines = [line for line in r.stderr.splitlines() if line.strip()]
        return lines[-1].strip() if lines else "not a readable GRIB file"
    times = {}
    for line in r.stdout.splitlines():
        date, hhmm, points = line.split()
        messages, most = times.get(time_key(date, hhmm), (0, 0))
        times[time_key(date, hhmm)] = (messages + 1, max(most, int(points)))
    return times or "holds no GRIB message"


def sort_by_time(paths, split_dir):
    """Sorts PATHS by valid time; a file of several times is split into SPLIT_DIR with grib_copy."""
    out = Sorted()
    usable = _usable(paths, out)
    with ThreadPoolExecutor(8) as pool:
        listed = list(pool.map(_times_of, usable))
    for index, (path, times) in enumerate(zip(usable, listed)):
        if isinstance(times, str):
            out.refuse(path, times)
        elif len(times) == 1:
            (time, (messages, points)), = times.items()
            out.add(time, path, messages, points)
        else:
            _split(path, os.path.join(split_dir, str(index)), times, out)
    return out


def _split(path, folder, times, out):
    os.makedirs(folder)
    r = subprocess.run(["grib_copy", path, os.path.join(folder, "[validityDate]_[validityTime].grib")],
                       capture_output=True, text=True, errors="replace")
    if r.returncode != 0:
        lines = [line for line in r.stderr.splitlines() if line.strip()]
        out.refuse(path, "cannot split by valid time: " + (lines[-1].strip() if lines else "grib_copy failed"))
        return
    for name in sorted(os.listdir(folder)):
        date, hhmm = name[:-len(".grib")].split("_")
        time = time_key(date, hhmm)
        messages, points = times.get(time, (0, 0))
        out.add(time, os.path.join(folder, name), messages, points)
