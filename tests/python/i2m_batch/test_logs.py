import re

import pytest

from i2m_batch.logs import CaseLog


def test_each_line_carries_its_utc_stamp(tmp_path):
    with CaseLog(tmp_path / "grib2input.log") as log:
        log.line("grib2input: 100% of the messages, {braces} kept")
    assert re.fullmatch(r"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z grib2input: 100% of the messages, \{braces\} kept\n",
                        (tmp_path / "grib2input.log").read_text())


def test_a_log_that_cannot_be_written_fails_as_any_output_would():
    with CaseLog("/dev/full") as log:
        with pytest.raises(OSError, match="No space left on device"):
            log.line("x" * 10000)
