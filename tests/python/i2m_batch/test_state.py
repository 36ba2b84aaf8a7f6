import json

import pytest

from i2m_batch.case import Case
from i2m_batch.locks import Lock


def _write(folder, name, value):
    (folder / name).write_text(json.dumps(value))


@pytest.mark.parametrize("attempt, result, want", [
    (None, None, "pending"),
    ({"preparation": 1, "attempt": 1}, None, "pending"),       # an attempt of the earlier preparation
    ({"preparation": 2, "attempt": 3}, None, "interrupted"),
    ({"preparation": 2, "attempt": 3}, {"attempt": 2, "state": "ok"}, "interrupted"),  # an older result
    ({"preparation": 2, "attempt": 3}, {"attempt": 3, "state": "failed"}, "failed"),
])
def test_state_of_a_case(tmp_path, attempt, result, want):
    folder = tmp_path / "2011101106"
    folder.mkdir()
    _write(folder, "case.json", {"preparation": 2})
    if attempt:
        _write(folder, "attempt.json", attempt)
    if result:
        _write(folder, "result.json", result)
    assert Case(str(folder)).state()[0] == want
    with Lock(str(folder / ".lock")):
        assert Case(str(folder)).state()[0] == "running"
