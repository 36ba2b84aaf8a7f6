"""The summary: one line per recorded time, a reason line per time not ok, the refused files, the counts."""
from .case import STATES


def _reason_line(time, entry):
    state = entry["state"]
    if state == "failed":
        return f"{time}: failed: {entry['program']} status {entry['status']}: {entry['reason']}"
    if state in ("stopped", "implausible"):
        return f"{time}: {state}: {entry['reason']}"
    return None


def write(batch, refused, out):
    """Prints the summary of BATCH's times; returns 0 when every one is ok and no file was refused."""
    times = batch["times"]
    print(f"{'time':<14} {'state':<12} {'seconds':>9} {'bytes':>14}", file=out)
    counts = dict.fromkeys(STATES, 0)
    for time in sorted(times):
        e = times[time]
        counts[e["state"]] += 1
        seconds = f"{e['seconds']:.2f}" if e.get("seconds") is not None else "-"
        size = str(e["bytes"]) if e["state"] == "ok" else "-"
        print(f"{time:<14} {e['state']:<12} {seconds:>9} {size:>14}", file=out)
    for time in sorted(times):
        line = _reason_line(time, times[time])
        if line:
            print(line, file=out)
    for r in refused:
        print(f"refused: {r['file']}: {r['reason']}", file=out)
    others = ", ".join(f"{counts[s]} {s}" for s in STATES[1:])
    print(f"{counts['ok']} of {len(times)} times ok; {others}; {len(refused)} file(s) refused", file=out)
    return 0 if counts["ok"] == len(times) and not refused else 1
