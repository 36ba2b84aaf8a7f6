"""The times on GNU parallel: local cores, or ssh hosts with -S."""
import os
import signal
import subprocess

from .progress import Progress
from .signals import Stop

# A signal has reached every local job; GNU parallel waits for them, then ends.
_GRACE = 30


def run(convert_one: str, listed: str, jobs: int, hosts: str | None, progress: Progress, stop: Stop) -> None:
    """Runs CONVERT_ONE on each case folder of the list file LISTED, JOBS at a time."""
    argv = ["parallel", "--will-cite", "--halt", "never", "--quote", "--jobs", str(jobs)]
    if hosts:
        argv += ["--sshlogin", hosts]
    argv += [convert_one, "{}", "::::", listed]
    # Its own process group, so that a signal to the driver reaches GNU parallel and every job, and
    # Ctrl-C on a terminal reaches them only through the driver.
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, start_new_session=True)
    stop.children.append((child, True))
    assert child.stdout is not None
    for raw in child.stdout:
        line = raw.decode("utf-8", "replace").strip()
        if line:
            progress.finished(line)
    try:
        child.wait(timeout=_GRACE if stop else None)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    stop.children.remove((child, True))
