"""The summary: one line per recorded or expected time, a reason line per time not ok, the refused
files, the counts, the levels and the throughput."""
import datetime
from typing import TextIO

from i2m_common.chain import BatchStatus

from .case import ENDED, STATES
from .documents import Batch, Entry, Outcome, Refused
from .progress import clock


def _reason_line(time: str, entry: Entry) -> str | None:
    outcome = entry.outcome or Outcome()
    if entry.state == "failed":
        return f"{time}: failed: {outcome.program} status {outcome.status}: {outcome.reason}"
    if entry.state in ("stopped", "implausible"):
        return f"{time}: {entry.state}: {outcome.reason}"
    return None


def _moment(stamp: str) -> datetime.datetime:
    return datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ")


def throughput(batch: Batch) -> str:
    """The times of the latest preparation that ended, from the first start to the last end of their
    conversions: 'N times in H:MM:SS of wall time, R an hour'."""
    latest = batch.preparations[-1].times if batch.preparations else []
    spans = [(_moment(o.started), _moment(o.ended)) for e in (batch.times[t] for t in latest if t in batch.times)
             if e.state in ENDED and (o := e.outcome) and o.started and o.ended]
    if not spans:
        return "no time converted yet"
    seconds = (max(end for _, end in spans) - min(start for start, _ in spans)).total_seconds()
    rate = len(spans) * 3600 / max(seconds, 0.001)
    return f"{len(spans)} time(s) in {clock(seconds)} of wall time, {rate:.0f} an hour"


def write(batch: Batch, refused: list[Refused], out: TextIO) -> int:
    """Prints the summary of BATCH's times; returns the status: OK when every one is ok, every expected
    time among them, and no file was refused."""
    times = batch.times
    rows = sorted(set(times) | set(batch.expected or []))
    print(f"{'time':<14} {'state':<12} {'seconds':>9} {'bytes':>14}", file=out)
    counts = dict.fromkeys(STATES, 0)
    for time in rows:
        e = times.get(time)
        state = e.state if e else "absent"
        outcome = (e.outcome if e else None) or Outcome()
        counts[state] += 1
        seconds = f"{outcome.seconds:.2f}" if outcome.seconds is not None else "-"
        size = str(outcome.bytes) if state == "ok" else "-"
        print(f"{time:<14} {state:<12} {seconds:>9} {size:>14}", file=out)
    for time in rows:
        line = _reason_line(time, times[time]) if time in times else None
        if line:
            print(line, file=out)
    for r in refused:
        print(f"refused: {r.file}: {r.reason}", file=out)
    others = ", ".join(f"{counts[s]} {s}" for s in STATES[1:])
    levels = f"{len(batch.levels)} levels" if batch.levels else "no levels fixed"
    print(f"{counts['ok']} of {len(rows)} times ok; {others}; {len(refused)} file(s) refused; {levels}; "
          f"{throughput(batch)}", file=out)
    return BatchStatus.OK if counts["ok"] == len(rows) and not refused else BatchStatus.NOT_ALL_OK
