"""The table of hostile grid description lines that the inspection tool's
tests read too: this parser must give every case the same verdict."""
import os
import re

import pytest

from i2m_view import GdsinfoError, parse_gdsinfo

FORMAT_TESTS = os.path.join(os.path.dirname(__file__), "..", "..", "format")


def _read(name):
    with open(os.path.join(FORMAT_TESTS, name), "rb") as f:
        return f.read().decode("latin-1")


def _unescaped(s):
    table = {"t": "\t", "r": "\r", "n": "\n"}
    return re.sub(r"\\(x[0-9a-fA-F]{2}|.)",
                  lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) == 3 else table.get(m.group(1), m.group(1)),
                  s)


def _cases():
    """(row, text, verdict) of every case of the table."""
    base = _read("grid_description_3_levels.gdsinfo").split("\n")[:-1]
    lines, rows = list(base), []
    for row in _read("grid_description_hostile_lines.tsv").split("\n"):
        if not row or row.startswith("#"):
            continue
        edit, text, verdict = row.split("\t")
        at = int(edit[1:]) - 1
        if edit[0] == "=":
            lines[at] = _unescaped(text)
        elif edit[0] == "+":
            lines.insert(at, _unescaped(text))
        else:
            del lines[at]
        rows.append(row)
        if verdict == "&":
            continue
        yield " / ".join(rows), "".join(line + "\n" for line in lines), _unescaped(verdict)
        lines, rows = list(base), []


CASES = list(_cases())


def test_the_table_has_cases():
    assert len(CASES) > 50


@pytest.mark.parametrize("row, text, verdict", CASES, ids=[c[0] for c in CASES])
def test_each_case_gets_its_verdict(row, text, verdict):
    if verdict == "ok":
        parse_gdsinfo(text, "g.gdsinfo")
    else:
        with pytest.raises(GdsinfoError) as e:
            parse_gdsinfo(text, "g.gdsinfo")
        assert str(e.value) == "g.gdsinfo: " + verdict
