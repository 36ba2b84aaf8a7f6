"""The exit statuses of the chain's programs, as the Python programs read and
give them."""

from enum import IntEnum


class ConverterStatus(IntEnum):
    """Input2ModelData's."""

    COMPLETE = 0
    MEMORY = 1
    IO = 2
    DATA_STOP = 3


class FrontEndStatus(IntEnum):
    """grib2input's."""

    OK = 0
    MEMORY = 1
    FAILED = 2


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
    """convert-one's."""

    CONVERTED = 0
    NOT_CONVERTED = 1
    UNUSABLE = 2


#: A program ended by signal N exits with SIGNALLED + N.
SIGNALLED = 128
