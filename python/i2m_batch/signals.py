"""SIGINT, SIGTERM and SIGHUP end the work in progress: the handler only records the signal and passes
it on to the child processes, and the program stops at its next step."""
import os
import signal
import subprocess
from types import FrameType

from i2m_common.chain import SIGNALLED

HANDLED = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Stop:
    def __init__(self) -> None:
        self.signum: int | None = None
        # (process, whether it leads a process group of its own)
        self.children: list[tuple[subprocess.Popen[bytes], bool]] = []
        for s in HANDLED:
            signal.signal(s, self._handle)

    def _handle(self, signum: int, _frame: FrameType | None) -> None:
        self.signum = self.signum or signum
        for child, group in self.children:
            try:
                if group:
                    os.killpg(child.pid, signal.SIGTERM)
                else:
                    child.send_signal(signal.SIGTERM)
            except ProcessLookupError:
                pass

    def __bool__(self) -> bool:
        return self.signum is not None

    def status(self) -> int:
        """The exit status of a program this signal ends."""
        assert self.signum is not None
        return SIGNALLED + self.signum
