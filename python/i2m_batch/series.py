"""The forecast series a batch expects: --times FIRST/LAST/STEP, every time
from FIRST to LAST STEP apart, named as the case folders name them."""
import datetime
import re
from dataclasses import dataclass

from i2m_common.times import parse_time

# Beyond this a series is a typing error, not a forecast.
MOST_TIMES = 100_000
_UNITS = {"min": 1, "h": 60, "d": 1440}


@dataclass(frozen=True)
class Series:
    text: str
    times: tuple[str, ...]

    def __contains__(self, time: object) -> bool:
        return time in self.times


def _name(t: datetime.datetime) -> str:
    return t.strftime("%Y%m%d%H%M" if t.minute else "%Y%m%d%H")


def parse(text: str) -> Series:
    """The series of FIRST/LAST/STEP (STEP a whole number of min, h or d);
    ValueError saying what is wrong."""
    parts = text.split("/")
    if len(parts) != 3:
        raise ValueError(f"'{text}' is not FIRST/LAST/STEP (e.g. 2011101100/2011101300/6h)")
    first, last = (parse_time(p, minutes=True) for p in parts[:2])
    step = re.fullmatch(r"([1-9][0-9]*)(min|h|d)", parts[2])
    if step is None:
        raise ValueError(f"step '{parts[2]}' is not a whole number of min, h or d (e.g. 6h)")
    minutes = int(step.group(1)) * _UNITS[step.group(2)]
    span = (last - first) // datetime.timedelta(minutes=1)
    if span < 0:
        raise ValueError(f"{parts[1]} lies before {parts[0]}")
    if span % minutes:
        raise ValueError(f"{parts[1]} is not {parts[0]} and a whole number of steps of {parts[2]}")
    if span // minutes >= MOST_TIMES:
        raise ValueError(f"{span // minutes + 1} times; a series holds at most {MOST_TIMES}")
    return Series(text, tuple(_name(first + datetime.timedelta(minutes=k * minutes))
                              for k in range(span // minutes + 1)))
