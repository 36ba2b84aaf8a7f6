import pytest

from i2m_batch import reason

LACK = ["grib2input: the GRIB files lack 2 field(s), level(s) or layer(s) that the table asks for:",
        "  rh: no message (table line 8: rh r isobaricInhPa pl percent -)",
        "  t at 850 hPa (table line 7: t t isobaricInhPa pl K -)"]


@pytest.mark.parametrize("lines, program, want", [
    # A heading that introduces a list: its first entry.
    (LACK, "grib2input", "rh: no message (table line 8: rh r isobaricInhPa pl percent -)"),
    # Progress and a notice before the error: the error, the last line under the program's name.
    (["grib2input: 344 GRIB messages read", "grib2input: a.grb: message 10: End of resource reached"],
     "grib2input", "a.grb: message 10: End of resource reached"),
    # Warnings never name the cause.
    (["Input2ModelData: fields.bin: record 1: file ends inside the payload",
      "Input2ModelData: warning: the control file's grid may be smaller"],
     "Input2ModelData", "fields.bin: record 1: file ends inside the payload"),
    # No line under the program's name: the last line that is not a heading.
    ([" OPEN FILE fields.bin", " levels missing:", ""], "Input2ModelData", "OPEN FILE fields.bin"),
    ([], "grib2input", None),
])
def test_reason_from_log(lines, program, want):
    assert reason.from_log(lines, program) == want


def test_reason_from_check_is_the_first_failed_check_never_a_warning():
    report = {"warnings": ["a.MULwrk: record 1 (Zonal wind, 1000 hPa): 1 of 493 points missing"],
              "checks": [{"passed": True, "message": "levels: fine"},
                         {"passed": False, "message": "range: record 1, Zonal wind, 1000 hPa: 1 of 492 points"},
                         {"passed": False, "message": "thickness: record 2"}]}
    assert reason.from_check(report) == "range: record 1, Zonal wind, 1000 hPa: 1 of 492 points"


def test_log_lines_drop_the_timestamps_and_the_header(tmp_path):
    log = tmp_path / "grib2input.log"
    log.write_text("2026-01-01T00:00:00.000Z convert-one 1.0.0: grib2input -t gfs\n"
                   "2026-01-01T00:00:00.100Z grib2input: a: b\n")
    assert reason.log_lines(log) == ["grib2input: a: b"]
