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
