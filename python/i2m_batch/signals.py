"""SIGINT, SIGTERM and SIGHUP end the work in progress: the handler only records the signal and passes
it on to the child processes, and the program stops at its next step."""
import os
import signal

HANDLED = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Stop:
    def __init__(self):
        self.signum = None
        self.children = []  # (process, whether it leads a process group of its own)
        for s in HANDLED:
            signal.signal(s, self._handle)

    def _handle(self, signum, _frame):
        self.signum = self.signum or signum
        for child, group in self.children:
            try:
                if group:
                    os.killpg(child.pid, signal.SIGTERM)
                else:
                    child.send_signal(signal.SIGTERM)
            except ProcessLookupError:
                pass

    def __bool__(self):
        return self.signum is not None

    def status(self):
        return 128 + self.signum
