"""The Slurm job array of --prepare: the submit line of the array, sized to the site and the times, and
of the job that writes the summary after it."""
import re
import shlex
import subprocess

from . import memory

MINUTES_PER_TIME = 5
DEFAULT_MAX_ARRAY_SIZE = 1001


def max_array_size() -> int:
    """The site's MaxArraySize, from scontrol when it answers."""
    try:
        out = subprocess.run(["scontrol", "show", "config"], capture_output=True, text=True,
                             timeout=20).stdout
    except (OSError, subprocess.SubprocessError):
        return DEFAULT_MAX_ARRAY_SIZE
    found = re.search(r"^MaxArraySize\s*=\s*(\d+)", out, re.M)
    return int(found.group(1)) if found else DEFAULT_MAX_ARRAY_SIZE


def times_per_task(n: int, requested: int | None, max_size: int) -> int:
    """K: the request, or as many as keep the task indices 1..ceil(N/K) below MAX_SIZE."""
    k = requested or 1
    if -(-n // k) > max_size - 1:
        k = -(-n // (max_size - 1))
    return k


def submit_lines(script: str, listed: str, outdir: str, n: int, k: int, throttle: int, most: int, cpus: int,
                 convert_many: str) -> list[str]:
    """The sbatch line of the array of N times, K a task, each task on CPUS cores (grib2input's threads)
    with the largest need MOST, and of the job that writes the summary after it."""
    tasks = -(-n // k)
    per_task = ["--times-per-task", str(k)] if k > 1 else []
    array = ["sbatch", "--parsable", f"--array=1-{tasks}%{throttle}", f"--cpus-per-task={cpus}",
             f"--mem={memory.slurm_mem_mb(most)}M", f"--time={MINUTES_PER_TIME * k}", f"--chdir={outdir}",
             f"--output={outdir}/logs/%A_%a.log", script, *per_task, listed]
    summary = shlex.join([convert_many, "--summary", "-o", outdir])
    after = ["sbatch", f"--chdir={outdir}", f"--output={outdir}/logs/summary-%j.log", f"--wrap={summary}"]
    return [f"jobid=$({shlex.join(array)})",
            f"{shlex.join(after[:1])} --dependency=afterany:${{jobid%%;*}} {shlex.join(after[1:])}"]
