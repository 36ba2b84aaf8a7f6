"""The names a field goes by: the work file's own (tp), the GRIB short names
of the source fields (t) and the CF standard names (air_temperature)."""

from .fields import FIELDS, STANDARD_NAMES, SURFACE

OWN = FIELDS + SURFACE

GRIB = {"u": "uw", "v": "vw", "gh": "ht", "z": "ht", "q": "qnew2", "t": "tp"}

# The soil layers share one standard name; it names none of them.
_SHARED = {n for n in STANDARD_NAMES.values() if list(STANDARD_NAMES.values()).count(n) > 1}
CF = {n: v for v, n in STANDARD_NAMES.items() if n not in _SHARED}


def resolve(name):
    """The work file's variable for `name`; ValueError naming the choices."""
    if name in OWN:
        return name
    if name in GRIB:
        return GRIB[name]
    if name in CF:
        return CF[name]
    raise ValueError(f"no field '{name}'; the fields are {', '.join(OWN)} (see --help for other names)")


def listing():
    """The names, one group a line, for --help."""
    by_var = {v: [g for g, w in GRIB.items() if w == v] + [c for c, w in CF.items() if w == v] for v in OWN}
    return "\n".join(f"  {v:8} {' '.join(others)}" if others else f"  {v}" for v, others in by_var.items())
