"""The times on GNU parallel: local cores, or ssh hosts with -S.

GNU parallel runs each job in a process group of its own and, when it is
ended by SIGTERM or SIGINT, sends SIGTERM to every job (--termseq) and SIGKILL
only after a grace, so that each convert-one cleans up; after SIGHUP it starts
no more jobs and waits for those running. convert-one prints each time's line
itself (--ungroup), an interrupted one too, with the signal that ended it."""
import os
import signal
import subprocess

from .progress import Progress
from .signals import ENDING_VARIABLE, GRACE, SESSION, Stop, kill_session

# A job's line: TIME STATE SECONDS BYTES, and the signal after an interrupted one.
INTERRUPTED = "interrupted"


def run(convert_one: str, listed: str, jobs: int, hosts: str | None, ending: str, progress: Progress,
        stop: Stop) -> None:
    """Runs CONVERT_ONE on each case folder of the list file LISTED, JOBS at a time. A signal that ends
    the batch from outside the driver, to GNU parallel or to a conversion, ends it as if the driver had
    had it: STOP holds it then. ENDING is the batch's ending file, gone before and after."""
    _remove_ending(ending)
    stop.ending = ending
    try:
        _run(convert_one, listed, jobs, hosts, progress, stop)
    finally:
        stop.ending = None
        _remove_ending(ending)


def _remove_ending(ending: str) -> None:
    try:
        os.unlink(ending)
    except FileNotFoundError:
        pass


def _run(convert_one: str, listed: str, jobs: int, hosts: str | None, progress: Progress, stop: Stop) -> None:
    argv = ["parallel", "--will-cite", "--halt", "never", "--quote", "--ungroup",
            "--termseq", f"TERM,{int(GRACE * 1000)},KILL,25", "--jobs", str(jobs)]
    if hosts:
        argv += ["--sshlogin", hosts]
    argv += [convert_one, "{}", "::::", listed]
    # A session of its own: a signal to the driver, or Ctrl-C on a terminal, reaches GNU parallel and
    # the jobs only through the driver.
    assert stop.ending is not None
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, start_new_session=True,
                             env=dict(os.environ, **{ENDING_VARIABLE: stop.ending}))
    stop.adopt(child, SESSION)
    assert child.stdout is not None
    for raw in child.stdout:
        fields = os.fsdecode(raw).split()
        if not fields:
            continue
        progress.finished(" ".join(fields[:4]))
        if fields[1:2] == [INTERRUPTED] and len(fields) > 4 and not stop:
            # A conversion a signal ended from outside: the batch ends as it would by that signal.
            stop.end(getattr(signal.Signals, fields[4], signal.SIGTERM))
    try:
        status = child.wait(timeout=3 * GRACE if stop else None)
    except subprocess.TimeoutExpired:
        kill_session(child.pid)
        status = child.wait()
    stop.children.remove((child, SESSION))
    if stop:
        return
    if status < 0:
        stop.end(-status)
    elif progress.done < progress.total:
        # GNU parallel starts no more jobs after SIGHUP, and ends with 0 once those running are over;
        # SIGTERM and SIGINT end it at once, with 255.
        progress.say(f"GNU parallel ended after {progress.done} of {progress.total} times")
        stop.end(signal.SIGHUP if status == 0 else signal.SIGTERM)
