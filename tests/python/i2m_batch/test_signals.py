"""How a signal that ends the work reaches the child processes."""
import signal
import subprocess

import pytest

from i2m_batch.signals import GROUP, HANDLED, Stop


@pytest.fixture
def stop():
    saved = {s: signal.getsignal(s) for s in (*HANDLED, signal.SIGALRM)}
    yield Stop()
    signal.setitimer(signal.ITIMER_REAL, 0)
    for s, handler in saved.items():
        signal.signal(s, handler)


def test_a_child_started_as_the_signal_came_is_ended_too(stop):
    # The signal is handled after the child has started and before it is
    # among those the handler ends: it must not be left running.
    stop.end(signal.SIGTERM)
    child = subprocess.Popen(["sleep", "60"], process_group=0)
    try:
        stop.adopt(child, GROUP)
        assert child.wait(timeout=30) == -signal.SIGTERM
    finally:
        child.kill()
        child.wait()
