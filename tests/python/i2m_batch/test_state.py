import pytest

from i2m_batch.case import Case
from i2m_batch.documents import AttemptRecord, Prepared, Result
from i2m_batch.files import write_document
from i2m_batch.locks import Lock


def _attempt(preparation, attempt):
    return AttemptRecord(attempt=attempt, preparation=preparation, host="h", started="s", options=[])


def _result(attempt, state):
    return Result(state=state, program=None, status=0, reason=None, attempt=attempt, preparation=2, seconds=1.0,
                  bytes=0, ended="e")


@pytest.mark.parametrize("attempt, result, want", [
    (None, None, "pending"),
    (_attempt(1, 1), None, "pending"),       # an attempt of the earlier preparation
    (_attempt(2, 3), None, "interrupted"),
    (_attempt(2, 3), _result(2, "ok"), "interrupted"),  # an older result
    (_attempt(2, 3), _result(3, "failed"), "failed"),
])
def test_state_of_a_case(tmp_path, attempt, result, want):
    folder = tmp_path / "2011101106"
    folder.mkdir()
    write_document(str(folder / "case.json"), Prepared(files=[], need=0, options=[], programs={}, time="2011101106",
                                                       preparation=2, prepared="p"))
    if attempt:
        write_document(str(folder / "attempt.json"), attempt)
    if result:
        write_document(str(folder / "result.json"), result)
    assert Case(str(folder)).state()[0] == want
    with Lock(str(folder / ".lock")):
        assert Case(str(folder)).state()[0] == "running"
