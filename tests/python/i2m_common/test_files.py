import errno
import os
import signal
import stat
import tempfile
import threading

import pytest

from i2m_common import interrupt
from i2m_common.files import NotRegularFile, OutputError, read_regular, staged, write_atomic


def test_a_staged_output_appears_whole_or_not_at_all(tmp_path):
    out = tmp_path / "batch.json"
    out.write_text("earlier")
    with pytest.raises(RuntimeError):
        with staged(out) as temporary:
            # Beside the name, under the tag the batch's tests look for.
            assert os.path.dirname(temporary) == str(tmp_path)
            assert os.path.basename(temporary).startswith(".batch.json.new.")
            with open(temporary, "w") as f:
                f.write("half")
            raise RuntimeError("stopped")
    assert os.listdir(tmp_path) == ["batch.json"] and out.read_text() == "earlier"
    write_atomic(out, "later")
    assert os.listdir(tmp_path) == ["batch.json"] and out.read_text() == "later"


def test_a_name_that_is_not_a_regular_file_is_not_replaced(tmp_path):
    (tmp_path / "folder").mkdir()
    with pytest.raises(OutputError, match="folder: not a regular file; it is not replaced"):
        write_atomic(tmp_path / "folder", "x")
    assert os.listdir(tmp_path) == ["folder"]


@pytest.mark.parametrize("make, follow, fault", [
    (lambda p: os.mkfifo(p), True, "not a regular file"),  # no writer: a blocking open would wait
    (lambda p: os.mkdir(p), True, "not a regular file"),
    (lambda p: os.symlink("target", p), False, errno.ELOOP),
    (lambda p: os.symlink("target", p), True, None),
])
def test_only_regular_files_are_read(tmp_path, make, follow, fault):
    (tmp_path / "target").write_bytes(b"0123456789")
    make(tmp_path / "name")
    if fault is None:
        assert read_regular(tmp_path / "name", 4, follow) == b"01234"
    elif isinstance(fault, str):
        with pytest.raises(NotRegularFile, match=f"name: {fault}"):
            read_regular(tmp_path / "name", 4, follow)
    else:
        with pytest.raises(OSError) as e:
            read_regular(tmp_path / "name", 4, follow)
        assert e.value.errno == fault


@pytest.mark.parametrize("umask, mode", [(0o022, 0o644), (0o077, 0o600), (0o002, 0o664)])
def test_a_staged_output_takes_the_mode_of_the_umask(tmp_path, umask, mode):
    saved = os.umask(umask)
    try:
        write_atomic(tmp_path / "out", "x")
    finally:
        os.umask(saved)
    assert stat.S_IMODE(os.stat(tmp_path / "out").st_mode) == mode


@pytest.fixture
def signals_raise():
    """Ending signals raise Interrupted in this process for the test."""
    saved = {s: signal.getsignal(s) for s in interrupt.ENDING}
    mask = signal.pthread_sigmask(signal.SIG_BLOCK, [])
    interrupt.raise_on_signals()
    yield
    for s, handler in saved.items():
        signal.signal(s, handler)
    signal.pthread_sigmask(signal.SIG_SETMASK, mask)


class _OtherThread:
    """A thread that does not block the ending signals, as a library's worker
    thread started before them takes one sent to the process."""

    def __init__(self):
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.stop.wait)
        self.thread.start()

    def signal(self, signum):
        """Sends it signum; returns once it has taken it."""
        r, w = os.pipe()
        os.set_blocking(w, False)
        saved = signal.set_wakeup_fd(w)
        try:
            signal.pthread_kill(self.thread.ident, signum)
            os.read(r, 1)
        finally:
            signal.set_wakeup_fd(saved)
            os.close(r)
            os.close(w)


@pytest.fixture
def other_thread():
    other = _OtherThread()
    yield other
    other.stop.set()
    other.thread.join()


@pytest.mark.parametrize("when", ["writing", "just made", "just made, to another thread"])
def test_a_signal_leaves_no_temporary(tmp_path, monkeypatch, request, signals_raise, when):
    out = tmp_path / "o.png"
    out.write_text("earlier")
    if when.startswith("just made"):
        # The signal comes as the temporary is made, before its name is known.
        made = tempfile.mkstemp
        other_thread = request.getfixturevalue("other_thread") if when.endswith("thread") else None

        def then_signal(*args, **kwargs):
            found = made(*args, **kwargs)
            if other_thread:
                other_thread.signal(signal.SIGTERM)
            else:
                os.kill(os.getpid(), signal.SIGTERM)
            return found

        monkeypatch.setattr(tempfile, "mkstemp", then_signal)
    with pytest.raises(interrupt.Interrupted) as e:
        with staged(out) as temporary:
            with open(temporary, "w") as f:
                f.write("half")
            os.kill(os.getpid(), signal.SIGHUP)
    assert e.value.signum == (signal.SIGTERM if when.startswith("just made") else signal.SIGHUP)
    assert os.listdir(tmp_path) == ["o.png"] and out.read_text() == "earlier"
