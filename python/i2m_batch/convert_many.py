"""convert-many: many analysis times, one case folder each, on GNU parallel or a Slurm job array."""
import os
import shlex
import shutil
import subprocess
import sys

from i2m_common.chain import BatchStatus
from i2m_common.files import write_atomic
from i2m_common.version import version

from . import engine_parallel, engine_slurm, files, gribfiles, memory, options, record, summary
from .documents import Batch, Planned, Refused
from .locks import Busy, Lock
from .options import Options
from .prepare import CaseBusy, prepare
from .progress import Progress
from .signals import Stop

PROGRAMS = ("grib2input", "Input2ModelData", "inspect_work_file")


class Refusal(Exception):
    """The batch cannot start: status 2, one line."""


def _programs(bindir: str | None) -> dict[str, str]:
    """The absolute paths of the three programs, from -b or from PATH now, so that every task runs these."""
    found = {}
    for name in PROGRAMS:
        path = os.path.join(bindir, name) if bindir else shutil.which(name)
        if path is None:
            raise Refusal(f"{name}: not found in PATH (give its folder with -b)")
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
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
                       stderr=subprocess.PIPE, text=True, errors="replace")
    if r.returncode != 0:
        raise Refusal(r.stderr.strip().splitlines()[0] if r.stderr.strip() else
                      f"grib2input --check-options ended with status {r.returncode}")


def _new_times(o: Options, programs: dict[str, str], grib_options: list[str], progress: Progress,
               split_dir: str) -> tuple[dict[str, Planned], list[Refused]]:
    """The times of the GRIB files given, and the refused files."""
    paths = gribfiles.candidates(o.files, o.dir, o.pattern)
    found = gribfiles.sort_by_time(programs["grib2input"], paths, split_dir)
    for r in found.refused:
        progress.say(f"refused: {r.file}: {r.reason}", verbose_only=True)
    times = {t: Planned(files=[e.path for e in entries], need=memory.need(entries), options=grib_options,
                        programs=programs)
             for t, entries in found.times.items()}
    return times, found.refused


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
                       programs=known[t].programs) for t in wanted}


def _slurm_script(bindir: str) -> str:
    beside = os.path.join(bindir, "slurm", "convert-array.sbatch")
    if os.path.isfile(beside):
        return beside
    return os.path.normpath(os.path.join(bindir, "..", "share", "input2modeldata", "slurm",
                                         "convert-array.sbatch"))


def _print_submit(o: Options, outdir: str, listed: str, times: dict[str, Planned], bindir: str,
                  progress: Progress) -> None:
    n = len(times)
    most = max(t.need for t in times.values())
    max_size = engine_slurm.max_array_size()
    k = engine_slurm.times_per_task(n, o.per_task, max_size)
    if k != (o.per_task or 1):
        progress.say(f"{n} times need more array tasks than the site's MaxArraySize {max_size} allows: "
                     f"{k} times per task")
    lines = engine_slurm.submit_lines(_slurm_script(bindir), listed, outdir, n, k, o.jobs or 50, most,
                                      os.path.join(bindir, "convert-many"))
    convert_one = shlex.quote(os.path.join(bindir, "convert-one"))
    write_atomic(os.path.join(outdir, "batch.conf"), f"convert_one={convert_one}\n")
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


def _batch(o: Options, output: str, argv: list[str], bindir: str, stop: Stop) -> int:
    progress = Progress(o.quiet, o.verbose)
    progress.header(version(), ["convert-many", *argv])
    try:
        os.makedirs(output, exist_ok=True)
    except OSError as e:
        raise Refusal(f"{output}: cannot create: {e.strerror}") from None
    outdir = os.path.abspath(output)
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
            else:
                programs = _programs(o.bin)
                grib_options = _absolute_table(o.grib2input)
                _check_options(programs["grib2input"], grib_options, outdir)
                times, refused = _new_times(o, programs, grib_options, progress, split_dir)
                if not times:
                    for r in refused:
                        print(f"convert-many: {r.file}: {r.reason}", file=sys.stderr)
                    raise Refusal("no usable GRIB file: no time to convert")
            if stop:
                return stop.status()
            try:
                listed = prepare(outdir, batch, times, ["convert-many", *argv], refused, split_dir)
            except CaseBusy as e:
                raise Refusal(str(e)) from None
        finally:
            files.remove_tree(split_dir)
        if o.mode == "prepare":
            for r in refused:
                print(f"refused: {r.file}: {r.reason}")
            _print_submit(o, outdir, listed, times, bindir, progress)
            return BatchStatus.OK
        status = _run(o, listed, times, bindir, progress, stop)
        progress.end()
        result = _summarise(outdir, batch, True)
        return status if status is not None else result


def _run(o: Options, listed: str, times: dict[str, Planned], bindir: str, progress: Progress,
         stop: Stop) -> int | None:
    most = max(t.need for t in times.values())
    free = memory.available()
    jobs, capped = memory.jobs(o.jobs, most, free)
    mib = memory.MIB
    if capped:
        assert free is not None
        progress.say(f"{jobs} time(s) at a time: each needs up to {most // mib} MiB, "
                     f"{free // mib} MiB available")
    else:
        progress.say(f"{jobs} time(s) at a time; each needs up to {most // mib} MiB", verbose_only=True)
    progress.begin(len(times))
    engine_parallel.run(os.path.join(bindir, "convert-one"), listed, jobs, o.hosts, progress, stop)
    return stop.status() if stop else None


def main(argv: list[str] | None = None) -> int:
    args = sys.argv[1:] if argv is None else argv
    bindir = os.path.dirname(os.path.realpath(sys.argv[0]))
    o = options.parse(args, version())
    output = o.output
    assert output is not None
    stop = Stop()
    try:
        if o.mode == "summary":
            return _summary_only(os.path.abspath(output))
        return _batch(o, output, args, bindir, stop)
    except (Refusal, files.BrokenRecord) as e:
        print(f"convert-many: {e}", file=sys.stderr)
        return BatchStatus.REFUSED
    except OSError as e:
        print(f"convert-many: {e.filename or output}: {e.strerror}", file=sys.stderr)
        return BatchStatus.REFUSED
