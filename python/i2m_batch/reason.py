"""The one line that says why a time did not convert: it names the cause, never introduces it."""
import os
from typing import Any

from i2m_common.files import open_regular


def log_lines(path: str) -> list[str]:
    """The lines a program wrote into a log of convert-one, without the timestamps and the header."""
    try:
        with os.fdopen(open_regular(path, follow_links=False), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    # Each line is "TIMESTAMP TEXT"; the first one is convert-one's header.
    return [line.partition(" ")[2] for line in lines[1:]]


def from_log(lines: list[str], program: str) -> str | None:
    """The reason in PROGRAM's output LINES: its last error line, or the first detail below it when that
    line only introduces a list; else the last line that is not a heading."""
    prefix = program + ": "
    errors = [i for i, line in enumerate(lines)
              if line.startswith(prefix) and not line.startswith(prefix + "warning: ")]
    if errors:
        first = errors[-1]
        text = lines[first][len(prefix):]
        if not text.rstrip().endswith(":"):
            return text.strip()
        candidates = lines[first + 1:]
    else:
        candidates = lines
    for line in candidates if errors else reversed(candidates):
        if line.strip() and not line.rstrip().endswith(":"):
            return line.strip()
    return None


def from_check(report: dict[str, Any] | None) -> str | None:
    """The most serious failed check of inspect_work_file's JSON REPORT; warnings never count."""
    for check in (report or {}).get("checks", []):
        if not check.get("passed", True):
            message: str | None = check.get("message")
            return message
    return None


def for_status(program: str, status: int) -> str:
    """The reason when the program's output gives none."""
    if status < 0:
        return f"{program} was killed by signal {-status}"
    return f"{program} ended with status {status} and gave no reason"
