"""SIGINT, SIGTERM and SIGHUP end the work in progress: the handler only records the signal and passes
it on to the child processes, and the program stops at its next step. A program that a signal ended
ends by that signal, once it has cleaned up."""
import os
import signal
import subprocess
import sys
from types import FrameType

from i2m_common.chain import SIGNALLED

HANDLED = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# What a child that ignores SIGTERM is given before SIGKILL.
GRACE = 10.0

# Under convert-many, the file whose presence says the batch is ending. GNU
# parallel starts the next time as soon as a job ends, before the driver has
# heard why: so a conversion a signal ends makes this file before it ends,
# the driver makes it before it signals anything, and no conversion starts
# once it is there.
ENDING, ENDING_VARIABLE = ".ending", "I2M_BATCH_ENDING"

# How far a signal to a child reaches: the process group it leads (all it
# started), or, for a child that leads a session and ends its own children
# (GNU parallel), SIGTERM to it alone and SIGKILL to the whole session.
GROUP, SESSION = "group", "session"


def kill_session(sid: int) -> None:
    """SIGKILL to every process of the session SID."""
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.getsid(int(name)) == sid:
                    os.kill(int(name), signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


class Stop:
    def __init__(self, ending: str | None = None) -> None:
        self.signum: int | None = None
        # The batch's ending file (ENDING_VARIABLE), when there is one.
        self.ending = ending
        self.children: list[tuple[subprocess.Popen[bytes], str]] = []
        for s in HANDLED:
            signal.signal(s, self._handle)
        signal.signal(signal.SIGALRM, self._kill)

    def _handle(self, signum: int, _frame: FrameType | None) -> None:
        self.end(signum)

    def end(self, signum: int) -> None:
        """Ends the work as SIGNUM does: the children get SIGTERM, and SIGKILL after a grace longer
        than the one a child gives its own."""
        if self.signum is not None:
            return
        self.signum = signum
        if self.ending:
            try:
                os.close(os.open(self.ending, os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK
                                 | os.O_NOCTTY | os.O_CLOEXEC, 0o644))
            except OSError:
                pass
        for child, reach in self.children:
            self._send(child, reach, signal.SIGTERM)
        signal.setitimer(signal.ITIMER_REAL, 2 * GRACE)

    def adopt(self, child: subprocess.Popen[bytes], reach: str) -> None:
        """Adds CHILD, just started, to those a signal ends, with its REACH; a signal that came while it
        was being started, after the others were sent theirs, ends it now."""
        self.children.append((child, reach))
        if self.signum is not None:
            self._send(child, reach, signal.SIGTERM)

    def _kill(self, _signum: int, _frame: FrameType | None) -> None:
        for child, reach in self.children:
            if reach == SESSION:
                kill_session(child.pid)
            else:
                self._send(child, reach, signal.SIGKILL)

    @staticmethod
    def _send(child: subprocess.Popen[bytes], reach: str, signum: int) -> None:
        try:
            if reach == GROUP:
                os.killpg(child.pid, signum)
            else:
                child.send_signal(signum)
        except (ProcessLookupError, PermissionError):
            pass

    def batch_ending(self) -> bool:
        """Whether the batch this program works for is ending, by a signal to any of its processes."""
        return self.ending is not None and os.path.lexists(self.ending)

    def __bool__(self) -> bool:
        return self.signum is not None

    def status(self) -> int:
        """The exit status of a program this signal ends."""
        assert self.signum is not None
        return SIGNALLED + self.signum

    def exit(self, status: int) -> int:
        """STATUS; when it is that of the signal that ended the program, the program ends by the signal
        itself, so that its parent sees a death by signal."""
        if self.signum is None or status != self.status():
            return status
        signal.setitimer(signal.ITIMER_REAL, 0)
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except OSError:
                pass
        signal.signal(self.signum, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, [self.signum])
        os.kill(os.getpid(), self.signum)
        return status
