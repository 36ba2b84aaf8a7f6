"""The batch's JSON documents as dataclasses, and their one mapping to and
from JSON (keys sorted, one space of indent, as files.write_json writes them):

batch.json     Batch: every time with its Entry, every Preparation
case.json      Prepared: what a time was prepared with
attempt.json   AttemptRecord as a conversion starts
result.json    Result: how that attempt ended
manifest.json  Manifest: the attempt, and the Pair in the folder with the
               attempt that made it
"""
import builtins
import dataclasses
import types
import typing
from dataclasses import dataclass, field
from typing import Any, TypeVar

T = TypeVar("T")

# A field whose value, when None, leaves its key out; a field whose
# dataclass's keys stand beside the others (none of them while it is None).
OMIT_NONE = {"omit_none": True}
FLAT = {"flat": True}
# The fields a later version of the documents added are written
#   field(default=None, kw_only=True, metadata=OMIT_NONE)
# so that earlier documents read and write back as they were.


@dataclass
class Refused:
    """A GRIB file the batch could not use."""

    file: str
    reason: str


@dataclass
class Planned:
    """A time as the batch plans it: its GRIB files, the memory it needs,
    grib2input's options and the absolute paths of the three programs; from
    the GRIB headers, the forecast's reference time, the mapping table's
    file, the window's size (nx, ny), the batch's pressure levels (hPa,
    bottom up) and the points of the source grid, where they are known; the
    threads the batch gives grib2input, unless its options give them."""

    files: list[str]
    need: int
    options: list[str]
    programs: dict[str, str]
    reference: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    table: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    grid: list[int] | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    levels: list[float] | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    points: int | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    threads: int | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class Prepared(Planned):
    """case.json: a planned time, prepared in its folder."""

    time: str
    preparation: int
    prepared: str


@dataclass
class Result:
    """result.json: how an attempt ended (written last)."""

    state: str
    program: str | None
    status: int
    reason: str | None
    attempt: int
    preparation: int
    seconds: float
    bytes: int
    ended: str
    started: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class Outcome:
    """What the record keeps of a time's last result; all None without one."""

    program: str | None = None
    status: int | None = None
    reason: str | None = None
    seconds: float | None = None
    bytes: int | None = None
    ended: str | None = None
    started: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)

    @classmethod
    def of(cls, result: Result | None) -> "Outcome":
        if result is None:
            return cls()
        return cls(result.program, result.status, result.reason, result.seconds, result.bytes, result.ended,
                   started=result.started)


@dataclass
class Entry(Prepared):
    """A time in batch.json: as prepared, its state, and its outcome once the
    record was brought up to date from the case folder."""

    state: str
    outcome: Outcome | None = field(default=None, metadata=FLAT)


@dataclass
class Preparation:
    """One preparation in batch.json: its command line, its times and list
    file, the files it refused."""

    id: int
    when: str
    command: list[str]
    list: str
    times: builtins.list[str]
    refused: builtins.list[Refused]
    series: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class Batch:
    """batch.json: the times, the preparations, the one vertical grid (hPa,
    bottom up) and the times the forecast series expects."""

    times: dict[str, Entry] = field(default_factory=dict)
    preparations: list[Preparation] = field(default_factory=list)
    levels: list[float] | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    expected: list[str] | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class ProgramRun:
    """A program an attempt ran, with the first line of its --version."""

    path: str
    version: str | None
    seconds: float | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    # Bytes: the largest resident set of the program and of the children it waited for.
    peak_memory: int | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class FileHash:
    path: str
    size: int
    sha256: str


@dataclass
class PairFile(FileHash):
    name: str


@dataclass
class Ending:
    """How an attempt ended, in its record: the state, the program and status
    that decided it, the reason, and the check's summary."""

    state: str
    program: str | None
    status: int
    reason: str | None
    ended: str
    check: dict[str, Any] | None


@dataclass
class AttemptRecord:
    """One conversion of a case: attempt.json as it starts, then with its
    programs, inputs and ending in the manifest."""

    attempt: int
    preparation: int
    host: str
    started: str
    options: list[str]
    programs: dict[str, ProgramRun] = field(default_factory=dict)
    inputs: list[FileHash] | None = field(default=None, metadata=OMIT_NONE)
    ending: Ending | None = field(default=None, metadata=FLAT)
    table: FileHash | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    levels_hpa: list[float] | None = field(default=None, kw_only=True, metadata=OMIT_NONE)
    reference_time: str | None = field(default=None, kw_only=True, metadata=OMIT_NONE)


@dataclass
class Pair:
    """The work file and grid description file in a case folder, and the
    attempt that made them."""

    files: list[PairFile] = field(default_factory=list)
    made_by: AttemptRecord | None = None


@dataclass
class Manifest:
    time: str
    attempt: AttemptRecord
    pair: Pair
    pair_from_this_attempt: bool


def to_json(value: Any) -> Any:
    """The JSON value of a document or of a part of one."""
    if dataclasses.is_dataclass(value) and not isinstance(value, type):
        out: dict[str, Any] = {}
        for f in dataclasses.fields(value):
            v = getattr(value, f.name)
            if f.metadata.get("flat"):
                out.update(to_json(v) if v is not None else {})
            elif v is not None or not f.metadata.get("omit_none"):
                out[f.name] = to_json(v)
        return out
    if isinstance(value, list):
        return [to_json(v) for v in value]
    if isinstance(value, dict):
        return {k: to_json(v) for k, v in value.items()}
    return value


def from_json(kind: type[T], data: Any) -> T:
    """The document of type KIND in the JSON value DATA; KeyError or TypeError
    when DATA is not one."""
    if not isinstance(data, dict):
        raise TypeError(f"{kind.__name__}: not an object")
    hints = typing.get_type_hints(kind)
    values: dict[str, Any] = {}
    for f in dataclasses.fields(kind):
        if f.metadata.get("flat"):
            nested = _optional_of(hints[f.name])
            if any(n.name in data for n in dataclasses.fields(nested)):
                values[f.name] = from_json(nested, data)
        elif f.name in data:
            values[f.name] = _value(hints[f.name], data[f.name])
        elif f.default is dataclasses.MISSING and f.default_factory is dataclasses.MISSING:
            raise KeyError(f"{kind.__name__}: no {f.name!r}")
    return kind(**values)


def _optional_of(hint: Any) -> Any:
    """X of X | None."""
    return next(a for a in typing.get_args(hint) if a is not type(None))


def _value(hint: Any, data: Any) -> Any:
    origin = typing.get_origin(hint)
    if origin in (typing.Union, types.UnionType):
        return None if data is None else _value(_optional_of(hint), data)
    if origin is list:
        if not isinstance(data, list):
            raise TypeError(f"{data!r}: not a list")
        return [_value(typing.get_args(hint)[0], v) for v in data]
    if origin is dict:
        if not isinstance(data, dict):
            raise TypeError(f"{data!r}: not an object")
        return {k: _value(typing.get_args(hint)[1], v) for k, v in data.items()}
    if dataclasses.is_dataclass(hint):
        return from_json(hint, data)
    return data
