"""Timestamps of the batch's logs and records: UTC, to the millisecond."""
import time


def at(t: float) -> str:
    """The stamp of the moment t, seconds since the epoch."""
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t)) + f".{int(t % 1 * 1000):03d}Z"


def now() -> str:
    return at(time.time())
