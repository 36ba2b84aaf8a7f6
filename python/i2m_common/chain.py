"""The names and exit statuses the chain's programs share, as the Python
programs use them: grib2input writes a case of a control file, a date file,
an input field file and the converter's standard input; Input2ModelData
writes beside the field file the work file and its grid description file;
each program writes under a temporary name of its tag first; each ends with
a status of its own. tests/format/chain_names.tsv holds the same facts for
every side of the chain: table() gives this module's as its rows."""

from enum import IntEnum

#: grib2input's case: the control file, the date file (YYYYMMDDHH) and the
#: converter's standard input.
CONTROL_FILE = "InputModelInf.txt"
DATE_FILE = "adate.txt"
STANDARD_INPUT = "stdin.txt"

#: Beside a batch's pair, with the date file: the forecast's reference time,
#: YYYYMMDDHH, where the GRIB headers give it.
REFERENCE_DATE_FILE = "reftime.txt"

#: The input field file of a valid time is FIELD_FILE.format(time=...).
FIELD_FILE = "fields_{time}.bin"

#: The work file is its input file's name, a dot and this tag.
OUTPUT_TAG = "MULwrk"

#: The grid description file is its work file's name and this suffix.
GRID_DESCRIPTION_SUFFIX = ".gdsinfo"

#: Each program's tag of its temporaries, .TAG.XXXXXX (the Python programs:
#: .NAME.new.XXXXXXXX) beside the name it writes.
TEMPORARY_TAGS = {"Input2ModelData": "MULwrk", "grib2input": "case", "python": "new"}


def field_file(time: str) -> str:
    """The input field file of the valid time YYYYMMDDHH[MM]."""
    return FIELD_FILE.format(time=time)


def work_file(input_name: str) -> str:
    """The work file the converter writes for the input field file input_name."""
    return f"{input_name}.{OUTPUT_TAG}"


def grid_description_file(work_name: str) -> str:
    """The grid description file beside the work file work_name."""
    return work_name + GRID_DESCRIPTION_SUFFIX


class ConverterStatus(IntEnum):
    """Input2ModelData's."""

    COMPLETE = 0
    MEMORY = 1
    IO = 2
    DATA_STOP = 3


class FrontEndStatus(IntEnum):
    """grib2input's: the case is written, memory ran out, or trouble."""

    OK = 0
    MEMORY = 1
    TROUBLE = 2


class InspectStatus(IntEnum):
    """inspect_work_file's: the checks pass, one fails, or it cannot judge."""

    OK = 0
    FAILED = 1
    TROUBLE = 2


class BatchStatus(IntEnum):
    """convert-many's."""

    OK = 0
    NOT_ALL_OK = 1
    REFUSED = 2


class CaseStatus(IntEnum):
    """convert-one's (and so the Slurm array's)."""

    CONVERTED = 0
    NOT_CONVERTED = 1
    UNUSABLE = 2


class ViewerStatus(IntEnum):
    """i2m-view's, as inspect_work_file gives them: done, the files do not
    match (or memory ran out), or trouble."""

    OK = 0
    FAILED = 1
    TROUBLE = 2


#: A program ended by signal N exits with SIGNALLED + N.
SIGNALLED = 128

STATUSES: dict[str, type[IntEnum]] = {
    "Input2ModelData": ConverterStatus, "grib2input": FrontEndStatus, "inspect_work_file": InspectStatus,
    "convert-many": BatchStatus, "convert-one": CaseStatus, "i2m-view": ViewerStatus,
}


def table() -> list[tuple[str, str, str]]:
    """This module's facts as rows of chain_names.tsv: (kind, key, value)."""
    rows = [("file", "control", CONTROL_FILE), ("file", "date", DATE_FILE),
            ("file", "reference_date", REFERENCE_DATE_FILE),
            ("file", "standard_input", STANDARD_INPUT), ("file", "field", FIELD_FILE),
            ("tag", "output", OUTPUT_TAG), ("suffix", "grid_description", GRID_DESCRIPTION_SUFFIX),
            ("status", "signalled", str(SIGNALLED))]
    rows += [("temporary", program, tag) for program, tag in TEMPORARY_TAGS.items()]
    rows += [("status", f"{program}.{s.name.lower()}", str(s.value))
             for program, kind in STATUSES.items() for s in kind]
    return rows
