"""convert-many: many analysis times, one case folder each, on GNU parallel or a Slurm job array."""
import os
import shlex
import shutil
import subprocess
import sys

from i2m_common.chain import BatchStatus
from i2m_common.files import write_atomic
from i2m_common.version import version

from . import (engine_parallel, engine_slurm, files, grib_options, gribfiles, memory, options, plan, record,
               summary, vertical)
from .cli import names_as_given
from .documents import Batch, Planned, Refused
from .locks import Busy, Lock
from .options import Options
from .prepare import CaseBusy, prepare
from .progress import Progress
from .signals import ENDING, Stop

PROGRAMS = ("grib2input", "Input2ModelData", "inspect_work_file")


class Refusal(Exception):
    """The batch cannot start: status 2, one line."""


def _is_program(path: str) -> bool:
    return os.path.isfile(path) and os.access(path, os.X_OK)


def _programs(bindir: str | None) -> dict[str, str]:
    """The absolute paths of the three programs, from -b or from PATH now, so that every task runs these."""
    found = {}
    for name in PROGRAMS:
        path = os.path.join(bindir, name) if bindir else shutil.which(name)
        if path is None:
            raise Refusal(f"{name}: not found in PATH (give its folder with -b)")
        if not _is_program(path):
            raise Refusal(f"{path}: no such program")
        found[name] = os.path.abspath(path)
    return found


def _absolute_table(args: list[str]) -> list[str]:
    """Each time runs in its own folder: a table given by a path is made absolute; a table name (gfs) is
    one grib2input ships."""
    def table(value: str) -> str:
        plain = value.replace("-", "").replace("_", "").isalnum() and value.isascii()
        return value if os.path.isabs(value) or plain else os.path.abspath(value)
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-t", "--table") and i + 1 < len(args):
            out += [a, table(args[i + 1])]
            i += 1
        elif a.startswith("--table="):
            out.append("--table=" + table(a[len("--table="):]))
        elif a.startswith("-t") and not a.startswith("--") and len(a) > 2:
            out.append("-t" + table(a[2:]))
        else:
            out.append(a)
        i += 1
    return out


def _check_options(grib2input: str, args: list[str], outdir: str) -> None:
    r = subprocess.run([grib2input, *args, "--check-options"], cwd=outdir, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="surrogateescape")
    if r.returncode != 0:
        raise Refusal(r.stderr.strip().splitlines()[0] if r.stderr.strip() else
                      f"grib2input --check-options ended with status {r.returncode}")


def _outside_series(o: Options, found: gribfiles.Sorted) -> None:
    """Refuses, naming each file, the times of FOUND that --times does not expect."""
    if o.series is None:
        return
    for time in sorted(t for t in found.times if t not in o.series):
        for entry in found.times.pop(time):
            found.refuse(entry.source, f"valid time {time} lies outside --times {o.series.text}")


def _new_times(o: Options, batch: Batch, programs: dict[str, str], grib_options: list[str], progress: Progress,
               outdir: str, split_dir: str) -> tuple[dict[str, Planned], list[Refused], list[float] | None]:
    """The times of the GRIB files given, on the batch's levels; the refused files; the batch's levels."""
    paths = gribfiles.candidates(o.files, o.dir, o.pattern)
    found = gribfiles.sort_by_time(programs["grib2input"], paths, split_dir)
    _outside_series(o, found)
    for r in found.refused:
        progress.say(f"refused: {r.file}: {r.reason}", verbose_only=True)
    plans = plan.plans(programs["grib2input"], grib_options,
                       {t: [e.path for e in entries] for t, entries in found.times.items()}, outdir)
    try:
        resolved = vertical.resolve(batch.levels, plans)
    except vertical.OtherLevels as e:
        raise Refusal(f"{outdir}: {e}") from None
    levels = [vertical.stored(p) for p in resolved] if resolved else None
    times = {}
    for t, entries in found.times.items():
        p = plans.get(t)
        times[t] = Planned(files=[e.path for e in entries], need=0,
                           options=vertical.with_levels(grib_options, levels) if levels else grib_options,
                           programs=programs, reference=found.reference(t), table=p.table if p else None,
                           grid=list(p.grid) if p else None, levels=levels,
                           points=max(e.points for e in entries))
        lacks = vertical.lacking(p, levels) if p and levels else []
        if lacks:
            progress.say(f"{t}: {', '.join(lacks)} missing: the time fails unless --fill fills it")
    if levels:
        progress.say(f"levels: {vertical.describe(levels)}", verbose_only=True)
    return times, found.refused, levels


def _rerun_times(o: Options, batch: Batch) -> dict[str, Planned]:
    known = batch.times
    if "failed" in o.rerun:
        wanted = [t for t, e in known.items() if e.state not in ("ok", "running")]
    else:
        wanted = []
    for t in o.rerun:
        if t != "failed":
            if t not in known:
                raise Refusal(f"--rerun: no time {t} recorded in {o.output}")
            wanted.append(t)
    return {t: Planned(files=known[t].files, need=known[t].need, options=known[t].options,
                       programs=known[t].programs, reference=known[t].reference, table=known[t].table,
                       grid=known[t].grid, levels=known[t].levels, points=known[t].points) for t in wanted}


def _need(planned: Planned, threads: int) -> int:
    nx, ny = planned.grid or (0, 0)
    return memory.need(planned.points or 0, nx, ny, threads)


def _resources(o: Options, times: dict[str, Planned]) -> memory.Plan:
    """The jobs at a time and grib2input's threads in each, and each time's memory need at them. The
    cores are this machine's, unless the times run on other hosts; a Slurm task takes the cores it
    asks for, one thread unless grib2input's options give more."""
    given = [grib_options.value(t.options, "j", "threads") for t in times.values()]
    counts = [int(g) for g in given if g is not None and g.isdigit()]
    user = max(counts) if counts else None
    if o.mode == "prepare":
        found = memory.Plan(jobs=o.jobs or 50, threads=user or 1)
    else:
        found = memory.plan(o.jobs, user, None if o.hosts else memory.cores(),
                            lambda n: max(_need(t, n) for t in times.values()), memory.available())
    for t in times.values():
        own = grib_options.value(t.options, "j", "threads")
        t.threads = None if own else found.threads
        t.need = _need(t, int(own) if own and own.isdigit() else found.threads)
    return found


def _resplit(outdir: str, times: dict[str, Planned], grib2input: str, split_dir: str) -> None:
    """A recorded file that now holds several times, as a file cut short holds once it is mended, gives
    each time its piece; anything else the rerun takes as recorded."""
    given = sorted({f for time, t in times.items() for f in t.files
                    if not f.startswith(os.path.join(outdir, time, "split") + os.sep)})
    if not given:
        return
    found = gribfiles.sort_by_time(grib2input, given, split_dir)
    for time, planned in times.items():
        pieces = {e.source: e.path for e in found.times.get(time, []) if e.path != e.source}
        planned.files = [pieces.get(f, f) for f in planned.files]
        planned.reference = found.reference(time) or planned.reference


def _slurm_script(bindir: str) -> str:
    beside = os.path.join(bindir, "slurm", "convert-array.sbatch")
    if os.path.isfile(beside):
        return beside
    return os.path.normpath(os.path.join(bindir, "..", "share", "input2modeldata", "slurm",
                                         "convert-array.sbatch"))


def _print_submit(o: Options, outdir: str, listed: str, times: dict[str, Planned], threads: int, bindir: str,
                  progress: Progress) -> None:
    n = len(times)
    most = max(t.need for t in times.values())
    max_size = engine_slurm.max_array_size()
    k = engine_slurm.times_per_task(n, o.per_task, max_size)
    if k != (o.per_task or 1):
        progress.say(f"{n} times need more array tasks than the site's MaxArraySize {max_size} allows: "
                     f"{k} times per task")
    lines = engine_slurm.submit_lines(_slurm_script(bindir), listed, outdir, n, k, o.jobs or 50, most, threads,
                                      os.path.join(bindir, "convert-many"))
    convert_one = shlex.quote(os.path.join(bindir, "convert-one"))
    write_atomic(os.path.join(outdir, "batch.conf"), os.fsencode(f"convert_one={convert_one}\n"))
    os.makedirs(os.path.join(outdir, "logs"), exist_ok=True)
    print(f"{n} time(s) prepared in {outdir}; submit them, and the summary after them, with")
    for line in lines:
        print("  " + line)


def _summarise(outdir: str, batch: Batch, write_record: bool) -> int:
    record.refresh(outdir, batch)
    if write_record:
        record.save(outdir, batch)
    return summary.write(batch, record.refused(batch), sys.stdout)


def _summary_only(outdir: str) -> int:
    if not os.path.isfile(record.path(outdir)):
        raise Refusal(f"{outdir}: no batch prepared here (no batch.json)")
    try:
        lock = Lock(os.path.join(outdir, ".lock"))
    except Busy:
        # A batch is running there: its record is its own to write.
        return _summarise(outdir, record.load(outdir), False)
    with lock:
        return _summarise(outdir, record.load(outdir), True)


def _check_recorded_programs(times: dict[str, Planned]) -> None:
    for time in sorted(times):
        for name, path in times[time].programs.items():
            if not _is_program(path):
                raise Refusal(f"{path}: no such program ({name} of {time}; give its folder with -b)")


def _outdir(output: str) -> tuple[str, bool]:
    """OUTDIR as an absolute path, created when missing; whether this run created it."""
    outdir = os.path.abspath(output)
    if "\n" in outdir:
        raise Refusal(f"{outdir!r}: a folder name with a line break cannot be listed for the times")
    created = not os.path.lexists(outdir)
    try:
        os.makedirs(outdir, exist_ok=True)
    except OSError as e:
        raise Refusal(f"{output}: cannot create: {e.strerror}") from None
    return outdir, created


def _batch(o: Options, output: str, argv: list[str], bindir: str, stop: Stop) -> int:
    progress = Progress(o.quiet, o.verbose)
    progress.header(version(), ["convert-many", *argv])
    outdir, created = _outdir(output)
    try:
        return _locked(o, outdir, argv, bindir, stop, progress)
    finally:
        # A batch refused or ended before it prepared anything leaves no folder it made.
        if created and not os.path.lexists(record.path(outdir)):
            files.remove_tree(outdir)


def _locked(o: Options, outdir: str, argv: list[str], bindir: str, stop: Stop, progress: Progress) -> int:
    try:
        lock = Lock(os.path.join(outdir, ".lock"))
    except Busy:
        raise Refusal(f"{outdir}: another convert-many is working on it") from None
    except OSError as e:
        raise Refusal(f"{outdir}: cannot write its lock file: {e.strerror}") from None
    with lock:
        if o.mode == "run" and shutil.which("parallel") is None:
            raise Refusal("GNU parallel not found (apt-get install parallel)")
        batch = record.load(outdir)
        split_dir = os.path.join(outdir, f".split.{os.getpid()}")
        try:
            if o.rerun:
                record.refresh(outdir, batch)
                times, refused = _rerun_times(o, batch), list[Refused]()
                if not times:
                    raise Refusal(f"{outdir}: no time to rerun")
                if o.bin:
                    programs = _programs(o.bin)
                    for t in times.values():
                        t.programs = programs
                _check_recorded_programs(times)
                _resplit(outdir, times, next(iter(times.values())).programs["grib2input"], split_dir)
            else:
                programs = _programs(o.bin)
                grib_options = _absolute_table(o.grib2input)
                _check_options(programs["grib2input"], grib_options, outdir)
                times, refused, batch.levels = _new_times(o, batch, programs, grib_options, progress, outdir,
                                                          split_dir)
                if not times:
                    for r in refused:
                        print(f"convert-many: {r.file}: {r.reason}", file=sys.stderr)
                    raise Refusal("no usable GRIB file: no time to convert")
                if o.series:
                    batch.expected = sorted(set(batch.expected or []) | set(o.series.times))
            resources = _resources(o, times)
            if stop:
                return stop.status()
            try:
                listed = prepare(outdir, batch, times, ["convert-many", *argv], refused, split_dir,
                                 o.series.text if o.series else None)
            except CaseBusy as e:
                raise Refusal(str(e)) from None
        finally:
            files.remove_tree(split_dir)
        if o.mode == "prepare":
            for r in refused:
                print(f"refused: {r.file}: {r.reason}")
            _print_submit(o, outdir, listed, times, resources.threads, bindir, progress)
            return BatchStatus.OK
        _run(o, outdir, listed, times, resources, bindir, progress, stop)
        progress.end()
        result = _summarise(outdir, batch, True)
        return stop.status() if stop else result


def _run(o: Options, outdir: str, listed: str, times: dict[str, Planned], resources: memory.Plan, bindir: str,
         progress: Progress, stop: Stop) -> None:
    most = max(t.need for t in times.values()) // memory.MIB
    jobs, threads = resources.jobs, resources.threads
    said = (f"{jobs} time(s) at a time, grib2input in {threads} thread(s) each; "
            f"each time needs up to {most} MiB")
    if resources.capped == "memory":
        progress.say(f"{said}: the memory available holds no more")
    elif resources.capped == "cores":
        progress.say(f"{said}: the {memory.cores()} cores this batch may use hold no more")
    else:
        progress.say(said, verbose_only=True)
    progress.begin(len(times))
    engine_parallel.run(os.path.join(bindir, "convert-one"), listed, jobs, o.hosts,
                        os.path.join(outdir, ENDING), progress, stop)


def main(argv: list[str] | None = None) -> int:
    args = sys.argv[1:] if argv is None else argv
    bindir = os.path.dirname(os.path.realpath(sys.argv[0]))
    names_as_given()
    o = options.parse(args, version())
    output = o.output
    assert output is not None
    stop = Stop()
    try:
        if o.mode == "summary":
            status = _summary_only(os.path.abspath(output))
        else:
            status = _batch(o, output, args, bindir, stop)
    except (Refusal, files.BrokenRecord) as e:
        print(f"convert-many: {e}", file=sys.stderr)
        status = BatchStatus.REFUSED
    except OSError as e:
        print(f"convert-many: {e.filename or output}: {e.strerror}", file=sys.stderr)
        status = BatchStatus.REFUSED
    return stop.exit(status)
