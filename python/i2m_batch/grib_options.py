"""grib2input's options as a batch passes them on: the value of one option, and the options with one
option set, in the forms getopt takes (-l V, -lV, --levels V, --levels=V); a later one wins."""


def _cut(options: list[str]) -> int:
    return options.index("--") if "--" in options else len(options)


def value(options: list[str], short: str, long: str) -> str | None:
    """The last value given to -SHORT or --LONG, or None."""
    found, i, cut = None, 0, _cut(options)
    while i < cut:
        a = options[i]
        if a in (f"-{short}", f"--{long}") and i + 1 < cut:
            found, i = options[i + 1], i + 1
        elif a.startswith(f"--{long}="):
            found = a[len(long) + 3:]
        elif a.startswith(f"-{short}") and not a.startswith("--"):
            found = a[2:]
        i += 1
    return found


def with_value(options: list[str], short: str, long: str, new: str) -> list[str]:
    """OPTIONS with --LONG set to NEW, the option's other forms gone."""
    cut = _cut(options)
    out, i = [], 0
    while i < cut:
        a = options[i]
        if a in (f"-{short}", f"--{long}"):
            i += 2
            continue
        if not a.startswith(f"--{long}=") and not (a.startswith(f"-{short}") and not a.startswith("--")):
            out.append(a)
        i += 1
    return out + [f"--{long}", new] + options[cut:]
