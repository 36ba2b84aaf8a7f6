"""The batch programs' command lines: help as the man pages show it, every
usage error one line and status 2."""
import pytest

from i2m_batch import convert_many, convert_one, options


def ended(main, args):
    try:
        return main(args)
    except SystemExit as e:
        return e.code


@pytest.mark.parametrize("main, args", [
    (convert_one.main, []), (convert_one.main, ["--bogus", "case"]), (convert_one.main, ["--version=2"]),
    (convert_many.main, ["--bogus"]), (convert_many.main, ["-o", "o", "-j", "0", "f.grb", "--", "-t", "gfs"]),
    (convert_many.main, ["-o", "o", "f.grb", "-j"]), (convert_many.main, ["-o", "", "f.grb", "--", "-t", "gfs"]),
    (convert_many.main, ["-o", "o", "-q", "-v", "f.grb", "--", "-t", "gfs"]),
    (convert_many.main, ["--prepare", "--summary", "-o", "o"]), (convert_many.main, ["--out", "o"]),
    (convert_many.main, ["-o", "o", "--rerun", "2011133106"]),
])
def test_a_usage_error_is_one_line_and_status_2(capsys, main, args):
    assert ended(main, args) == 2
    out, err = capsys.readouterr()
    assert out == "" and err.count("\n") == 1 and err.startswith(("convert-one: ", "convert-many: ")), err


def test_help_shows_each_option_once_with_its_words():
    parser = options.parser("1.0.0")
    text = parser.format_help()
    assert text.startswith("Usage: convert-many [OPTION]... [GRIBFILE]... -- GRIB2INPUT-OPTION...\n"
                           "  or:  convert-many [OPTION]... --rerun failed|TIME[,TIME]... -o OUTDIR\n")
    lines = text.splitlines()
    for action in parser._actions:
        if action.option_strings:
            head = ", ".join(action.option_strings)
            found = [line for line in lines if line.lstrip().startswith(head + " ")]
            assert len(found) == 1, head
