"""A signal that ends a program raises Interrupted where the program is, so
that what it holds is released on the way out (a staged output's temporary
is removed), and the program then dies of that same signal: its parent sees
a death by signal, not an exit status."""

import os
import resource
import signal
import sys

#: The signals that end a process by default and that others send; the
#: faults (SIGSEGV, SIGBUS ...) are not among them, and Python ignores SIGPIPE
#: and SIGXFSZ, whose writes then fail.
ENDING = frozenset({signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2,
                    signal.SIGALRM, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF})


class Interrupted(BaseException):
    """A signal of ENDING arrived."""

    def __init__(self, signum: int) -> None:
        super().__init__(f"ended by {signal.Signals(signum).name}")
        self.signum = signum


# Python runs a handler in the main thread whatever that thread's signal
# mask, once any thread has taken the signal (a library's worker thread
# does, as the main thread blocks it): so a held block and the way out are
# kept from the handler here, not by the mask alone.
_holding = 0
_deferred: int | None = None
_raised = False


def _raise(signum: int, _frame: object) -> None:
    global _deferred, _raised
    signal.pthread_sigmask(signal.SIG_BLOCK, ENDING)
    if _raised:
        return  # one at a time: the cleanup on the way out is not cut short by another
    if _holding:
        if _deferred is None:
            _deferred = signum
        return
    _raised = True
    raise Interrupted(signum)


def raise_on_signals() -> None:
    """Makes every signal of ENDING raise Interrupted, but those ignored
    (nohup, a background job), which stay ignored."""
    global _holding, _deferred, _raised
    _holding, _deferred, _raised = 0, None, False
    for s in ENDING:
        if signal.getsignal(s) != signal.SIG_IGN:
            signal.signal(s, _raise)


class held:
    """A block that no signal of ENDING interrupts: those that arrive are
    delivered when it ends."""

    def __enter__(self) -> None:
        global _holding
        self.saved = signal.pthread_sigmask(signal.SIG_BLOCK, ENDING)
        _holding += 1

    def __exit__(self, *_exc: object) -> None:
        global _holding, _deferred
        _holding -= 1
        signal.pthread_sigmask(signal.SIG_SETMASK, self.saved)
        if not _holding and _deferred is not None and not _raised:
            signum, _deferred = _deferred, None
            _raise(signum, None)


def die(signum: int) -> None:
    """Ends the process by `signum`, after flushing what it printed, without
    a core file: the process has cleaned up and ends as asked."""
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError):
            pass
    signal.signal(signum, signal.SIG_DFL)
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))
    os.kill(os.getpid(), signum)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signum})
    os._exit(128 + signum)  # not reached: the signal is delivered on unblocking
