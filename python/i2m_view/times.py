"""Times as the case files write them: YYYYMMDDHH, in UTC."""

import datetime
import re


def parse_time(text):
    """datetime of a YYYYMMDDHH string; ValueError for anything else, a
    9- or 11-digit number, 'now' or an impossible date included."""
    if not re.fullmatch(r"[0-9]{10}", text):
        raise ValueError(f"'{text}' is not a time YYYYMMDDHH")
    try:
        return datetime.datetime.strptime(text, "%Y%m%d%H")
    except ValueError:
        raise ValueError(f"'{text}' is not a time YYYYMMDDHH: there is no such date and hour") from None


def show_time(t):
    """As a map's title shows it: 2011-10-11 00 UTC."""
    return t.strftime("%Y-%m-%d %H UTC")
