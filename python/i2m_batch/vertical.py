"""The batch's one vertical grid: the pressure levels every time of a batch is
converted on. The first preparation fixes them from the times' plans, as
grib2input's --levels chooses them (by default the levels every 3D field has),
the levels of any time together; a time that lacks one then fails naming the
field and the level, unless --fill fills it. A later preparation must come to
the same levels, or name them with --levels."""
from . import grib_options
from .plan import Plan


class OtherLevels(Exception):
    """A preparation whose times give other levels than the batch's."""


def hpa(p: float) -> str:
    """A level as grib2input reads it back: 1000, 0.4."""
    text = repr(float(p))
    return text[:-2] if text.endswith(".0") else text


def stored(p: float) -> float | int:
    """A level as batch.json keeps it: a whole number of hPa as an integer."""
    return int(p) if float(p).is_integer() else float(p)


def describe(levels: list[float]) -> str:
    if len(levels) == 1:
        return f"1 level, {hpa(levels[0])} hPa"
    return f"{len(levels)} levels, {hpa(levels[0])} to {hpa(levels[-1])} hPa"


def levels_of(plans: dict[str, Plan]) -> list[float]:
    """The levels of the times' plans together, bottom up."""
    return sorted({p for plan in plans.values() for p in plan.levels}, reverse=True)


def resolve(recorded: list[float] | None, plans: dict[str, Plan]) -> list[float] | None:
    """The batch's levels after this preparation: those of its plans when the batch has none yet;
    OtherLevels when they differ from the batch's."""
    found = levels_of(plans)
    if recorded is None or not found:
        return found or recorded
    if found != recorded:
        gone = [hpa(p) for p in recorded if p not in found]
        new = [hpa(p) for p in found if p not in recorded]
        what = "; ".join(part for part in (f"without {', '.join(gone)} hPa" if gone else "",
                                           f"with {', '.join(new)} hPa" if new else "") if part)
        raise OtherLevels(f"these times give {describe(found)} ({what}), not the batch's {describe(recorded)}; "
                          f"give -- --levels {','.join(hpa(p) for p in recorded)} to convert them on the "
                          "batch's levels")
    return recorded


def lacking(plan: Plan, levels: list[float]) -> list[str]:
    """What a time lacks of LEVELS: 'rh at 500 hPa', field by field."""
    return [f"{name} at {hpa(p)} hPa" for name, have in plan.fields.items() for p in levels if p not in have]


def with_levels(options: list[str], levels: list[float]) -> list[str]:
    """grib2input's OPTIONS with --levels set to LEVELS, the user's --levels gone."""
    return grib_options.with_value(options, "l", "levels", ",".join(hpa(p) for p in levels))
