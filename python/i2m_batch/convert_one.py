"""convert-one: converts and checks the prepared case folders it is given, one after another."""
import argparse
import json
import os
import shlex
import socket
import subprocess
import sys
import time
from typing import IO, Any

from i2m_common.chain import (STANDARD_INPUT, CaseStatus, ConverterStatus, FrontEndStatus, InspectStatus,
                              grid_description_file)
from i2m_common.files import sync_dir
from i2m_common.version import version

from . import files, reason, stamp
from .case import LOGS, Case, work_file_name
from .cli import Parser, add_help_and_version
from .documents import AttemptRecord, Ending, FileHash, Manifest, Pair, PairFile, Prepared, ProgramRun, Result
from .locks import Busy, Lock
from .logs import CaseLog
from .signals import Stop

DESCRIPTION = """\
Convert each case folder CASEDIR that convert-many prepared, one after another:
grib2input with the prepared options on the prepared GRIB files, then
Input2ModelData, then inspect_work_file on the result, with the programs
recorded at preparation. The logs go to CASEDIR, each line with its time.
A converted pair replaces the earlier one only once it is complete and
checked; CASEDIR/manifest.json says what the pair present was made from.
Prints one line per case: time, state, seconds and output bytes."""

EPILOG = """\
Exit status: 0 every case converted, 1 a case failed, stopped or was
implausible, 2 bad usage, or a case that is not prepared or that another batch
is converting, 128+N ended by signal N (its case is then interrupted)."""


class Unusable(Exception):
    """The case folder cannot be converted at all."""


class _Failed(Exception):
    """A program that ended the attempt short of ok, with the state it leaves."""

    def __init__(self, program: str, status: int, text: str | None, state: str = "failed") -> None:
        super().__init__(text)
        self.program, self.status, self.reason, self.state = program, int(status), text, state


def _program_version(path: str) -> str | None:
    try:
        out = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    return out.strip().splitlines()[0] if out.strip() else None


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
        self.record = AttemptRecord(attempt=(earlier.attempt if earlier else 0) + 1,
                                    preparation=prepared.preparation, host=socket.gethostname(),
                                    started=stamp.now(), options=prepared.options)

    def _set_aside_earlier(self) -> None:
        """The earlier attempt's logs and records go to previous/, so none of them looks like this one's."""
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
        a signal came first."""
        with CaseLog(self.case.path(name + ".log")) as log:
            log.line(f"convert-one {version()}: {shlex.join(argv)}")
            if self.stop:
                return None
            child = subprocess.Popen(argv, cwd=cwd, stdin=stdin or subprocess.DEVNULL,
                                     stdout=stdout or subprocess.PIPE,
                                     stderr=subprocess.PIPE if stdout else subprocess.STDOUT)
            self.stop.children.append((child, False))
            try:
                output = child.stderr if stdout else child.stdout
                assert output is not None
                for raw in output:
                    log.line(raw.decode("utf-8", "replace").rstrip("\n"))
                status = child.wait()
            finally:
                self.stop.children.remove((child, False))
            log.line(f"{name} ended with status {status}")
        return status

    def _hash_inputs(self) -> list[FileHash] | None:
        inputs = []
        for path in self.prepared.files:
            try:
                entry = files.size_and_sha256(path, lambda: bool(self.stop))
            except OSError as e:
                raise _Failed("convert-one", CaseStatus.UNUSABLE,
                              f"{path}: cannot read: {e.strerror}") from None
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
            if self.stop:
                return None
            status = self._run("grib2input", [programs["grib2input"], *self.prepared.options, "-o", "work",
                                              *self.prepared.files], self.case.folder)
            self._judge("grib2input", status, FrontEndStatus.OK)
            with open(os.path.join(self.work, STANDARD_INPUT), "rb") as stdin:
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
            verdict = (f.state, f.program, f.status, f.reason or self._reason_of(f.program, f.status))
        self.record.ending = ending = Ending(*verdict, ended=stamp.now(), check=check)
        produced = self._pair(ending.state == "ok")
        result = Result(state=ending.state, program=ending.program, status=ending.status,
                        reason=ending.reason, attempt=self.record.attempt,
                        preparation=self.record.preparation,
                        seconds=round(time.monotonic() - t0, 2),
                        bytes=sum(f.size for f in produced.files) if ending.state == "ok" else 0,
                        ended=ending.ended)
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
            with open(self.case.path("check.json"), encoding="utf-8") as f:
                report = json.load(f)
        except (OSError, ValueError):
            return None
        summary = {k: report.get(k) for k in ("status", "passed", "failed_checks", "grid", "levels_hpa",
                                              "warnings")}
        summary["checks"] = [c for c in report.get("checks", []) if not c.get("passed", True)]
        return summary

    def _pair(self, converted: bool) -> Pair:
        """Puts a converted pair in place and writes the manifest; returns the manifest's pair."""
        name = work_file_name(self.prepared.time)
        manifest_path = self.case.path("manifest.json")
        earlier = files.read_document(manifest_path, Manifest)
        if converted:
            names = (grid_description_file(name), name)
            hashed = []
            for n in names:
                files.sync_file(os.path.join(self.work, n))
                found = files.size_and_sha256(os.path.join(self.work, n))
                assert found is not None
                hashed.append(found)
            # No manifest while the two files change: a folder caught between them claims nothing.
            if os.path.lexists(manifest_path):
                os.unlink(manifest_path)
            for n in names:
                os.rename(os.path.join(self.work, n), self.case.path(n))
            sync_dir(self.case.folder)
            files.remove_tree(self.work)
            pair = Pair([PairFile(self.case.path(n), h.size, h.sha256, n) for h, n in zip(hashed, names)],
                        made_by=self.record)
        else:
            pair = earlier.pair if earlier else Pair()
        files.write_document(manifest_path, Manifest(time=self.prepared.time, attempt=self.record, pair=pair,
                                                     pair_from_this_attempt=converted))
        return pair


def convert_case(folder: str, stop: Stop) -> tuple[int, str | None]:
    """Converts one case; returns (exit status, printed line)."""
    case = Case(os.path.abspath(folder))
    if not os.path.isdir(case.folder):
        raise Unusable(f"{folder}: no such case folder")
    try:
        lock = Lock(case.path(".lock"))
    except Busy:
        raise Unusable(f"{case.folder}: another batch is converting this case") from None
    except OSError as e:
        raise Unusable(f"{case.folder}: cannot take its lock: {e.strerror}") from None
    with lock:
        attempt = Attempt(case, stop)
        try:
            result = attempt.convert()
        finally:
            if stop:
                files.remove_tree(attempt.work)
    if result is None:
        return stop.status(), None
    line = f"{attempt.prepared.time} {result.state} {result.seconds:.2f} {result.bytes}"
    return (CaseStatus.CONVERTED if result.state == "ok" else CaseStatus.NOT_CONVERTED), line


def main(argv: list[str] | None = None) -> int:
    parser = Parser("convert-one", "%(prog)s CASEDIR...", DESCRIPTION, EPILOG, CaseStatus.UNUSABLE)
    parser.add_argument("cases", nargs="*", metavar="CASEDIR", help=argparse.SUPPRESS)
    add_help_and_version(parser, version())
    folders = parser.parse_args(sys.argv[1:] if argv is None else argv).cases
    if not folders:
        parser.error("no case folder given (try --help)")
    stop = Stop()
    worst: int = CaseStatus.CONVERTED
    for folder in folders:
        try:
            status, line = convert_case(folder, stop)
        except (Unusable, files.BrokenRecord) as e:
            print(f"convert-one: {e}", file=sys.stderr)
            status, line = CaseStatus.UNUSABLE, None
        except OSError as e:
            print(f"convert-one: {folder}: {e.filename or ''}: {e.strerror}", file=sys.stderr)
            status, line = CaseStatus.UNUSABLE, None
        if line:
            print(line, flush=True)
        if stop:
            return stop.status()
        worst = max(worst, status)
    return worst
