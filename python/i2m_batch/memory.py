"""How much memory a time needs, and how many times, and how many of grib2input's threads each, fit
the cores and the memory at once.

A time runs its programs one after another under convert-one, each within the bound its docs give:
grib2input 256 MiB at most, of which its decoding threads hold 24 bytes per point of the source grid
each, at most 200 MiB together; the converter and the check, which stream, 32 MiB and eight fields of
the window's nx x ny 4-byte values, whatever nz."""
import os
from collections.abc import Callable
from dataclasses import dataclass

MIB = 1 << 20
CONVERT_ONE = 32 * MIB
GRIB2INPUT_MOST = 256 * MIB
GRIB2INPUT_THREADS_MOST = 200 * MIB
GRIB2INPUT_PER_POINT = 24
STREAMING_BASE = 32 * MIB
STREAMING_FIELDS = 8
# The share of the memory available that the batch plans to use.
USE = 0.9


def need(points: int, nx: int, ny: int, threads: int) -> int:
    """Bytes a time needs at most: convert-one and the largest of its programs, grib2input decoding a
    source grid of POINTS in THREADS threads, or the converter and the check on an NX x NY window."""
    decoding = min(GRIB2INPUT_THREADS_MOST, threads * GRIB2INPUT_PER_POINT * points)
    grib2input = GRIB2INPUT_MOST - GRIB2INPUT_THREADS_MOST + decoding
    streaming = STREAMING_BASE + STREAMING_FIELDS * 4 * nx * ny
    return CONVERT_ONE + max(grib2input, streaming)


def cores() -> int:
    """The processors this process may run on (its affinity mask, which taskset, cpusets and Slurm set),
    as grib2input counts them."""
    return len(os.sched_getaffinity(0)) or 1


@dataclass
class Plan:
    """How a batch runs on one machine: JOBS times at a time, each grib2input in THREADS threads, and
    what held the jobs back (None, 'cores' or 'memory')."""

    jobs: int
    threads: int
    capped: str | None = None


def plan(requested: int | None, given_threads: int | None, cores: int | None, need_at: Callable[[int], int],
         free: int | None) -> Plan:
    """The jobs and threads for REQUESTED times at a time (default: one per core) when grib2input's
    threads are GIVEN_THREADS or else the cores shared out: never more jobs x threads than CORES (None:
    the cores are other machines'), and as many jobs as fit into USE of FREE at NEED_AT(threads) bytes
    each; at least one."""
    threads = given_threads or (max(1, cores // (requested or cores)) if cores else 1)
    jobs, capped = requested or max(1, (cores or 1) // threads), None
    if cores and jobs * threads > cores:
        jobs, capped = max(1, cores // threads), "cores"
    if free is not None:
        fit = max(1, int(free * USE) // max(need_at(threads), 1))
        if fit < jobs:
            jobs, capped = fit, "memory"
    return Plan(jobs, threads, capped)


# A v1 limit this large is no limit.
_NO_LIMIT = 1 << 60


def _number(path: str) -> int | None:
    try:
        with open(path) as f:
            text = f.read().strip()
    except OSError:
        return None
    return int(text) if text.isdigit() else None


def _cgroup_room(proc: str, cgroups: str) -> list[int]:
    """What each memory control group above this process, up to the root, can still give: its limit
    less what it uses now (cgroup v2: memory.max and memory.current; v1: memory.limit_in_bytes and
    memory.usage_in_bytes)."""
    found = []
    try:
        with open(os.path.join(proc, "self", "cgroup")) as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    for line in lines:
        _, controllers, path = line.split(":", 2)
        if controllers == "" and os.path.exists(os.path.join(cgroups, "cgroup.controllers")):
            root, limit, usage = cgroups, "memory.max", "memory.current"
        elif "memory" in controllers.split(","):
            root, limit, usage = os.path.join(cgroups, "memory"), "memory.limit_in_bytes", "memory.usage_in_bytes"
        else:
            continue
        # Inside a container the group may be the mount's root itself.
        folder = os.path.join(root, path.lstrip("/"))
        if not os.path.isdir(folder):
            folder = root
        while True:
            cap, used = _number(os.path.join(folder, limit)), _number(os.path.join(folder, usage))
            if cap is not None and used is not None and cap < _NO_LIMIT:
                found.append(max(cap - used, 0))
            if os.path.normpath(folder) == os.path.normpath(root):
                break
            folder = os.path.dirname(folder)
    return found


def available(proc: str = "/proc", cgroups: str = "/sys/fs/cgroup") -> int | None:
    """Bytes this machine, and the control groups this process is in, can still give, or None when
    nothing says."""
    found = _cgroup_room(proc, cgroups)
    try:
        with open(os.path.join(proc, "meminfo")) as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    found.append(int(line.split()[1]) * 1024)
    except (OSError, ValueError):
        pass
    return min(found) if found else None


def slurm_mem_mb(most: int) -> int:
    """The --mem of an array task: the need and a quarter more, in MiB."""
    return -(-int(most * 1.25) // MIB)
