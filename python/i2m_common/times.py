"""Times as the case files and folders name them: YYYYMMDDHH, in UTC, with
the minutes after them (YYYYMMDDHHMM) where a time is not on the hour."""

import datetime
import re


def parse_time(text: str, minutes: bool = False) -> datetime.datetime:
    """datetime of a YYYYMMDDHH string (or YYYYMMDDHHMM when `minutes`);
    ValueError for anything else, a 9- or 11-digit number, 'now' or an
    impossible date included."""
    if not re.fullmatch(r"[0-9]{10}" + ("([0-9]{2})?" if minutes else ""), text):
        raise ValueError(f"'{text}' is not a time YYYYMMDDHH")
    try:
        return datetime.datetime.strptime(text, "%Y%m%d%H%M" if len(text) == 12 else "%Y%m%d%H")
    except ValueError:
        raise ValueError(f"'{text}' is not a time YYYYMMDDHH: there is no such date and hour") from None


def time_file_text(time: str) -> str:
    """The text of a date file naming `time` (YYYYMMDDHH), as grib2input writes adate.txt."""
    parse_time(time, minutes=True)
    return time + "\n"
