"""How much memory a time needs, and how many times fit at once."""
import os

from .gribfiles import GribFile

MIB = 1 << 20
# Every message becomes a field of 4-byte floats; the converter holds its input and its work arrays, about
# 1.3 times the fields (a 1200 x 1000 x 40 conversion holds 1.3 GB), and each program needs some room of its
# own. A window makes the conversion smaller, so this is an upper bound.
_PER_VALUE = 4 * 1.3
_BASE = 32 * MIB


def need(entries: list[GribFile]) -> int:
    """Bytes a time needs, from its files' messages and grid points."""
    return int(sum(e.messages * e.points for e in entries) * _PER_VALUE) + _BASE


def available() -> int | None:
    """Bytes this machine (or its control group) can still give, or None when it does not say."""
    found: list[int] = []
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    found.append(int(line.split()[1]) * 1024)
    except OSError:
        pass
    try:
        with open("/sys/fs/cgroup/memory.max") as f:
            limit = f.read().strip()
        with open("/sys/fs/cgroup/memory.current") as f:
            used = int(f.read())
        if limit != "max":
            found.append(int(limit) - used)
    except (OSError, ValueError):
        pass
    return min(found) if found else None


def jobs(requested: int | None, most: int, free: int | None) -> tuple[int, bool]:
    """Times at a time: the request (default one per core), capped so that MOST bytes each fit into 90 %
    of FREE; at least one. Returns (jobs, whether memory capped them)."""
    wanted = requested or os.cpu_count() or 1
    if free is None:
        return wanted, False
    fit = max(1, int(free * 0.9) // max(most, 1))
    return (fit, True) if fit < wanted else (wanted, False)


def slurm_mem_mb(most: int) -> int:
    """The --mem of an array task: the need and a quarter more, in MiB."""
    return -(-int(most * 1.25) // MIB)
