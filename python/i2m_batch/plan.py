"""What each time's case would be, from grib2input --plan on its files: the
table file, the window's size, the levels grib2input's --levels chooses and
each 3D field's own, read from the headers alone, for all the times at once."""
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

# Each plan is a process that mostly waits on its files.
_AT_ONCE = 8


@dataclass
class Plan:
    table: str
    grid: tuple[int, int]
    levels: list[float]  # hPa, bottom up
    fields: dict[str, list[float]] = field(default_factory=dict)


def _parse(text: str, cwd: str) -> Plan | None:
    table, grid, levels, fields = None, None, None, {}
    for line in text.splitlines():
        kind, _, rest = line.partition("\t")
        if kind == "table":
            table = os.path.join(cwd, rest)
        elif kind == "grid":
            nx, ny = rest.split("\t")
            grid = (int(nx), int(ny))
        elif kind == "levels":
            levels = [float(p) for p in rest.split()]
        elif kind == "field":
            name, _, hpa = rest.partition("\t")
            fields[name] = [float(p) for p in hpa.split()]
    return Plan(table, grid, levels, fields) if table and grid and levels else None


def _plan(grib2input: str, options: list[str], files: list[str], cwd: str) -> Plan | None:
    r = subprocess.run([grib2input, *options, "--plan", "--", *files], cwd=cwd, capture_output=True)
    return _parse(os.fsdecode(r.stdout), cwd) if r.returncode == 0 else None


def plans(grib2input: str, options: list[str], times: dict[str, list[str]], cwd: str) -> dict[str, Plan]:
    """The plan of each time of TIMES ({time: files}) whose headers give one; a time whose do not
    (a file cut short, a field missing, another grid) fails its conversion with the reason."""
    with ThreadPoolExecutor(_AT_ONCE) as pool:
        found = dict(zip(times, pool.map(lambda fs: _plan(grib2input, options, fs, cwd), times.values())))
    return {t: p for t, p in found.items() if p is not None}
