"""convert-one: converts and checks the prepared case folders it is given, one after another."""
import argparse
import json
import os
import shlex
import signal
import socket
import subprocess
import sys
import time
from typing import IO, Any

from i2m_common.chain import (REFERENCE_DATE_FILE, STANDARD_INPUT, CaseStatus, ConverterStatus, FrontEndStatus,
                              InspectStatus, grid_description_file)
from i2m_common.files import open_regular, write_atomic
from i2m_common.times import time_file_text
from i2m_common.version import version

from . import commit, files, logs, reason, stamp
from .case import LOGS, Case, work_file_name
from .cli import Parser, add_help_and_version, names_as_given
from .documents import AttemptRecord, Ending, FileHash, Manifest, Pair, PairFile, Prepared, ProgramRun, Result
from .locks import Busy, Lock
from .logs import CaseLog
from .signals import ENDING_VARIABLE, GROUP, Stop

DESCRIPTION = """\
Convert each case folder CASEDIR that convert-many prepared, one after another:
grib2input with the prepared options on the prepared GRIB files, then
Input2ModelData, then inspect_work_file on the result, with the programs
recorded at preparation. The logs go to CASEDIR, each line with its time.
A converted pair replaces the earlier one only once it is complete and
checked, with the files that name its times (adate.txt, and reftime.txt
where the GRIB headers give the forecast's reference time); CASEDIR/manifest.json
says what the pair present was made from. Prints one line per case: time,
state, seconds and output bytes, and for an interrupted case the signal."""

EPILOG = """\
Exit status: 0 every case converted, 1 a case failed, stopped or was
implausible, 2 bad usage, or a case that is not prepared or that another batch
is converting; ended by signal N, it ends by that signal (128+N in a shell),
its case then interrupted."""

# The status of a program that could not be started, as a shell gives it.
CANNOT_RUN = 127


class Unusable(Exception):
    """The case folder cannot be converted at all."""


class _Failed(Exception):
    """A program that ended the attempt short of ok, with the state it leaves."""

    def __init__(self, program: str, status: int, text: str | None, state: str = "failed") -> None:
        super().__init__(text)
        self.program, self.status, self.reason, self.state = program, int(status), text, state


def _why(e: OSError) -> str:
    return e.strerror or "not a regular file"


def _program_version(path: str) -> str | None:
    try:
        out = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    return out.strip().splitlines()[0] if out.strip() else None


def _pair_present(pair: Pair) -> bool:
    """Whether every file of PAIR is in its place with its size."""
    try:
        return bool(pair.files) and all(os.lstat(f.path).st_size == f.size for f in pair.files)
    except OSError:
        return False


class Attempt:
    """One conversion of one case, holding the case's lock."""

    def __init__(self, case: Case, stop: Stop) -> None:
        self.case = case
        self.stop = stop
        prepared = case.prepared()
        if prepared is None:
            raise Unusable(f"{case.folder}: not a case folder that convert-many prepared (no case.json)")
        self.prepared: Prepared = prepared
        self.work = case.path("work")
        earlier = files.read_document(case.path("attempt.json"), AttemptRecord)
        # grib2input's options as it gets them: the threads the batch gives it last.
        self.threads = ["--threads", str(prepared.threads)] if prepared.threads else []
        self.record = AttemptRecord(attempt=(earlier.attempt if earlier else 0) + 1,
                                    preparation=prepared.preparation, host=socket.gethostname(),
                                    started=stamp.now(), options=prepared.options + self.threads,
                                    levels_hpa=prepared.levels, reference_time=prepared.reference)

    def _set_aside_earlier(self) -> None:
        """An earlier commit cut short is completed; the earlier attempt's logs and records go to
        previous/, so none of them looks like this one's."""
        commit.complete(self.case.folder, self.work)
        previous = self.case.path("previous")
        names = [n for n in LOGS + ("attempt.json", "result.json", "check.json")
                 if os.path.lexists(self.case.path(n))]
        if names:
            files.remove_tree(previous)
            os.mkdir(previous)
            for n in names:
                os.rename(self.case.path(n), os.path.join(previous, n))
        files.remove_tree(self.work)

    def _run(self, name: str, argv: list[str], cwd: str, stdin: IO[bytes] | None = None,
             stdout: IO[bytes] | None = None) -> int | None:
        """Runs ARGV with its output, each line timestamped, in NAME's log; returns its status, None when
        a signal came first. Its seconds and peak memory go into the attempt's record."""
        with CaseLog(self.case.path(name + ".log")) as log:
            log.line(f"convert-one {version()}: {shlex.join(argv)}")
            if self.stop:
                return None
            t0 = time.monotonic()
            try:
                # A process group of its own, which a signal ends whole: nothing it started holds
                # its output open after it.
                child = subprocess.Popen(argv, cwd=cwd, stdin=stdin or subprocess.DEVNULL,
                                         stdout=stdout or subprocess.PIPE,
                                         stderr=subprocess.PIPE if stdout else subprocess.STDOUT, process_group=0)
            except OSError as e:
                log.line(f"{name}: cannot run {argv[0]}: {_why(e)}")
                raise _Failed(name, CANNOT_RUN, f"cannot run {argv[0]}: {_why(e)}") from None
            self.stop.adopt(child, GROUP)
            try:
                output = child.stderr if stdout else child.stdout
                assert output is not None
                for raw in output:
                    log.line(raw.decode("utf-8", "replace").rstrip("\n"))
                _, wait_status, usage = os.wait4(child.pid, 0)
                status = child.returncode = os.waitstatus_to_exitcode(wait_status)
            finally:
                self.stop.children.remove((child, GROUP))
            run = self.record.programs[name]
            run.seconds = round(time.monotonic() - t0, 3)
            run.peak_memory = usage.ru_maxrss * 1024
            log.line(f"{name} ended with status {status}")
        return status

    def _hash(self, path: str) -> FileHash | None:
        try:
            return files.size_and_sha256(path, lambda: bool(self.stop))
        except OSError as e:
            raise _Failed("convert-one", CaseStatus.UNUSABLE, f"{path}: cannot read: {_why(e)}") from None

    def _hash_inputs(self) -> list[FileHash] | None:
        inputs = []
        for path in self.prepared.files:
            entry = self._hash(path)
            if entry is None:
                return None
            inputs.append(entry)
        return inputs

    def convert(self) -> Result | None:
        """Runs the three programs; returns the result record, or None when a signal stopped it."""
        t0 = time.monotonic()
        self._set_aside_earlier()
        files.write_document(self.case.path("attempt.json"), self.record)
        os.mkdir(self.work)
        programs = self.prepared.programs
        for name, path in programs.items():
            self.record.programs[name] = ProgramRun(path, _program_version(path))
        check = None
        try:
            self.record.inputs = self._hash_inputs()
            if self.prepared.table and self.record.inputs is not None:
                self.record.table = self._hash(self.prepared.table)
            if self.stop:
                return None
            status = self._run("grib2input", [programs["grib2input"], *self.record.options, "-o", "work",
                                              *self.prepared.files], self.case.folder)
            self._judge("grib2input", status, FrontEndStatus.OK)
            with os.fdopen(open_regular(os.path.join(self.work, STANDARD_INPUT)), "rb") as stdin:
                status = self._run("Input2ModelData", [programs["Input2ModelData"]], self.work, stdin=stdin)
            if status == ConverterStatus.DATA_STOP and not self.stop:
                raise _Failed("Input2ModelData", status, None, state="stopped")
            self._judge("Input2ModelData", status, ConverterStatus.COMPLETE)
            pair = os.path.join(self.work, work_file_name(self.prepared.time))
            with open(self.case.path("check.json"), "wb") as report:
                status = self._run("inspect_work_file", [programs["inspect_work_file"], "--json", pair],
                                   self.case.folder, stdout=report)
            check = self._check_summary()
            if status == InspectStatus.FAILED and not self.stop:
                raise _Failed("inspect_work_file", status, reason.from_check(check), state="implausible")
            self._judge("inspect_work_file", status, InspectStatus.OK)
            verdict: tuple[str, str | None, int, str | None] = ("ok", None, int(InspectStatus.OK), None)
        except _Failed as f:
            if self.stop:
                return None
            if f.status == CANNOT_RUN:
                files.remove_tree(self.work)
            verdict = (f.state, f.program, f.status, f.reason or self._reason_of(f.program, f.status))
        self.record.ending = ending = Ending(*verdict, ended=stamp.now(), check=check)
        if ending.state == "ok":
            if self.stop:
                return None
            produced = self._commit()
        else:
            produced = self._keep_earlier()
        result = Result(state=ending.state, program=ending.program, status=ending.status,
                        reason=ending.reason, attempt=self.record.attempt,
                        preparation=self.record.preparation,
                        seconds=round(time.monotonic() - t0, 2),
                        bytes=sum(f.size for f in produced.files) if ending.state == "ok" else 0,
                        ended=ending.ended, started=self.record.started)
        files.write_document(self.case.path("result.json"), result)
        return result

    def _judge(self, program: str, status: int | None, ok: int) -> None:
        """A program that failed, or that a signal ended, ends the attempt."""
        if status != ok or self.stop:
            raise _Failed(program, ok if status is None else status, None)

    def _reason_of(self, program: str, status: int) -> str:
        found = reason.from_log(reason.log_lines(self.case.path(program + ".log")), program)
        return found or reason.for_status(program, status)

    def _check_summary(self) -> dict[str, Any] | None:
        try:
            with os.fdopen(open_regular(self.case.path("check.json"), follow_links=False), "rb") as f:
                report = json.load(f)
        except (OSError, ValueError):
            return None
        summary = {k: report.get(k) for k in ("status", "passed", "failed_checks", "grid", "levels_hpa",
                                              "warnings")}
        summary["checks"] = [c for c in report.get("checks", []) if not c.get("passed", True)]
        return summary

    def _commit(self) -> Pair:
        """Puts the converted pair in place with its time files and its manifest (commit.py); returns
        the manifest's pair. From the intent on, signals wait: the commit is over before they end
        anything."""
        name = work_file_name(self.prepared.time)
        if self.prepared.reference:
            write_atomic(os.path.join(self.work, REFERENCE_DATE_FILE), time_file_text(self.prepared.reference))
        hashed = []
        for n in (grid_description_file(name), name):
            files.sync_file(os.path.join(self.work, n))
            found = files.size_and_sha256(os.path.join(self.work, n))
            assert found is not None
            hashed.append(PairFile(self.case.path(n), found.size, found.sha256, n))
        pair = Pair(hashed, made_by=self.record)
        commit.intend(self.work, Manifest(time=self.prepared.time, attempt=self.record, pair=pair,
                                          pair_from_this_attempt=True))
        commit.complete(self.case.folder, self.work)
        return pair

    def _keep_earlier(self) -> Pair:
        """The manifest of an attempt that made no pair: the pair present, when there is one whole, and
        the attempt that made it."""
        earlier = files.read_document(self.case.path(commit.MANIFEST), Manifest)
        pair = earlier.pair if earlier and _pair_present(earlier.pair) else Pair()
        files.write_document(self.case.path(commit.MANIFEST),
                             Manifest(time=self.prepared.time, attempt=self.record, pair=pair,
                                      pair_from_this_attempt=False))
        return pair


def convert_case(folder: str, stop: Stop) -> tuple[int, str | None]:
    """Converts one case; returns (exit status, printed line)."""
    case = Case(os.path.abspath(folder))
    if not os.path.isdir(case.folder):
        raise Unusable(f"{folder}: no such case folder")
    if stop.batch_ending():
        raise Unusable(f"{case.folder}: not started: its batch is ending")
    try:
        lock = Lock(case.path(".lock"))
    except Busy:
        raise Unusable(f"{case.folder}: another batch is converting this case") from None
    except OSError as e:
        raise Unusable(f"{case.folder}: cannot take its lock: {_why(e)}") from None
    t0 = time.monotonic()
    with lock:
        attempt = Attempt(case, stop)
        try:
            result = attempt.convert()
        finally:
            if stop:
                files.remove_tree(attempt.work)
    if result is None:
        assert stop.signum is not None
        seconds = time.monotonic() - t0
        name = signal.Signals(stop.signum).name
        return stop.status(), f"{attempt.prepared.time} interrupted {seconds:.2f} 0 {name}"
    line = f"{attempt.prepared.time} {result.state} {result.seconds:.2f} {result.bytes}"
    return (CaseStatus.CONVERTED if result.state == "ok" else CaseStatus.NOT_CONVERTED), line


def main(argv: list[str] | None = None) -> int:
    parser = Parser("convert-one", "%(prog)s [--stamp] CASEDIR...", DESCRIPTION, EPILOG, CaseStatus.UNUSABLE)
    parser.add_argument("cases", nargs="*", metavar="CASEDIR", help=argparse.SUPPRESS)
    parser.add_argument("--stamp", action="store_true",
                        help="begin each line with its UTC time, as in a log (the Slurm\ntasks' logs)")
    add_help_and_version(parser, version())
    args = parser.parse_args(sys.argv[1:] if argv is None else argv)
    if not args.cases:
        parser.error("no case folder given (try --help)")
    names_as_given()
    out, err = logs.lines("convert-one", args.stamp)
    stop = Stop(os.environ.get(ENDING_VARIABLE) or None)
    worst: int = CaseStatus.CONVERTED
    for folder in args.cases:
        try:
            status, line = convert_case(folder, stop)
        except (Unusable, files.BrokenRecord) as e:
            err.error("convert-one: %s", e)
            status, line = CaseStatus.UNUSABLE, None
        except OSError as e:
            err.error("convert-one: %s: %s", e.filename or folder, _why(e))
            status, line = CaseStatus.UNUSABLE, None
        if line:
            out.info("%s", line)
        if stop:
            return stop.exit(stop.status())
        worst = max(worst, status)
    return worst
