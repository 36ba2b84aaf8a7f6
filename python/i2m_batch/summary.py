"""The summary: one line per recorded time, a reason line per time not ok, the refused files, the counts."""
from typing import TextIO

from i2m_common.chain import BatchStatus

from .case import STATES
from .documents import Batch, Entry, Outcome, Refused


def _reason_line(time: str, entry: Entry) -> str | None:
    outcome = entry.outcome or Outcome()
    if entry.state == "failed":
        return f"{time}: failed: {outcome.program} status {outcome.status}: {outcome.reason}"
    if entry.state in ("stopped", "implausible"):
        return f"{time}: {entry.state}: {outcome.reason}"
    return None


def write(batch: Batch, refused: list[Refused], out: TextIO) -> int:
    """Prints the summary of BATCH's times; returns the status: OK when every one is ok and no file was
    refused."""
    times = batch.times
    print(f"{'time':<14} {'state':<12} {'seconds':>9} {'bytes':>14}", file=out)
    counts = dict.fromkeys(STATES, 0)
    for time in sorted(times):
        e = times[time]
        outcome = e.outcome or Outcome()
        counts[e.state] += 1
        seconds = f"{outcome.seconds:.2f}" if outcome.seconds is not None else "-"
        size = str(outcome.bytes) if e.state == "ok" else "-"
        print(f"{time:<14} {e.state:<12} {seconds:>9} {size:>14}", file=out)
    for time in sorted(times):
        line = _reason_line(time, times[time])
        if line:
            print(line, file=out)
    for r in refused:
        print(f"refused: {r.file}: {r.reason}", file=out)
    others = ", ".join(f"{counts[s]} {s}" for s in STATES[1:])
    print(f"{counts['ok']} of {len(times)} times ok; {others}; {len(refused)} file(s) refused", file=out)
    return BatchStatus.OK if counts["ok"] == len(times) and not refused else BatchStatus.NOT_ALL_OK
