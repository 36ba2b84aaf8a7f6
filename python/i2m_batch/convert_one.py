"""convert-one: converts and checks the prepared case folders it is given, one after another."""
import json
import os
import shlex
import socket
import subprocess
import sys
import time

from i2m_common.files import sync_dir
from i2m_common.version import version

from . import files, reason, stamp
from .case import LOGS, Case, work_file_name
from .locks import Busy, Lock
from .signals import Stop

USAGE = """\
Usage: convert-one CASEDIR...
Convert each case folder CASEDIR that convert-many prepared, one after another:
grib2input with the prepared options on the prepared GRIB files, then
Input2ModelData, then inspect_work_file on the result, with the programs
recorded at preparation. The logs go to CASEDIR, each line with its time.
A converted pair replaces the earlier one only once it is complete and
checked; CASEDIR/manifest.json says what the pair present was made from.
Prints one line per case: time, state, seconds and output bytes.

  -h, --help     show this help and exit
      --version  show the version and exit

Exit status: 0 every case converted, 1 a case failed, stopped or was
implausible, 2 bad usage, or a case that is not prepared or that another batch
is converting, 128+N ended by signal N (its case is then interrupted).
"""


class Unusable(Exception):
    """The case folder cannot be converted at all."""


def _program_version(path):
    try:
        out = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    return out.strip().splitlines()[0] if out.strip() else None


class Attempt:
    """One conversion of one case, holding the case's lock."""

    def __init__(self, case, stop):
        self.case = case
        self.stop = stop
        self.prepared = case.prepared()
        if not isinstance(self.prepared, dict):
            raise Unusable(f"{case.folder}: not a case folder that convert-many prepared (no case.json)")
        self.work = case.path("work")
        earlier = files.read_json(case.path("attempt.json")) or {}
        self.record = {
            "attempt": earlier.get("attempt", 0) + 1,
            "preparation": self.prepared["preparation"],
            "host": socket.gethostname(),
            "started": stamp.now(),
            "options": self.prepared["options"],
            "programs": {},
        }

    def _set_aside_earlier(self):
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

    def _run(self, name, argv, log, cwd, stdin=None, stdout=None):
        """Runs ARGV with its output, each line timestamped, in LOG; returns its status."""
        with open(self.case.path(log), "w", buffering=1, encoding="utf-8") as out:
            out.write(f"{stamp.now()} convert-one {version()}: {shlex.join(argv)}\n")
            if self.stop:
                return None
            child = subprocess.Popen(argv, cwd=cwd, stdin=stdin or subprocess.DEVNULL,
                                     stdout=stdout or subprocess.PIPE,
                                     stderr=subprocess.PIPE if stdout else subprocess.STDOUT)
            self.stop.children.append((child, False))
            try:
                for raw in child.stderr if stdout else child.stdout:
                    out.write(f"{stamp.now()} {raw.decode('utf-8', 'replace').rstrip(chr(10))}\n")
                status = child.wait()
            finally:
                self.stop.children.remove((child, False))
            out.write(f"{stamp.now()} {name} ended with status {status}\n")
        return status

    def _hash_inputs(self):
        inputs = []
        for path in self.prepared["files"]:
            try:
                entry = files.size_and_sha256(path, lambda: bool(self.stop))
            except OSError as e:
                raise _Failed("convert-one", 2, f"{path}: cannot read: {e.strerror}") from None
            if entry is None:
                return None
            inputs.append(entry)
        return inputs

    def convert(self):
        """Runs the three programs; returns the result record, or None when a signal stopped it."""
        t0 = time.monotonic()
        self._set_aside_earlier()
        files.write_json(self.case.path("attempt.json"), self.record)
        os.mkdir(self.work)
        programs = self.prepared["programs"]
        for name, path in programs.items():
            self.record["programs"][name] = {"path": path, "version": _program_version(path)}
        check = None
        try:
            self.record["inputs"] = self._hash_inputs()
            if self.stop:
                return None
            status = self._run("grib2input", [programs["grib2input"], *self.prepared["options"], "-o", "work",
                                              *self.prepared["files"]], "grib2input.log", self.case.folder)
            self._judge("grib2input", status)
            with open(os.path.join(self.work, "stdin.txt"), "rb") as stdin:
                status = self._run("Input2ModelData", [programs["Input2ModelData"]], "Input2ModelData.log",
                                   self.work, stdin=stdin)
            if status == 3 and not self.stop:
                raise _Failed("Input2ModelData", 3, None, state="stopped")
            self._judge("Input2ModelData", status)
            pair = os.path.join(self.work, work_file_name(self.case.time))
            with open(self.case.path("check.json"), "wb") as report:
                status = self._run("inspect_work_file", [programs["inspect_work_file"], "--json", pair],
                                   "inspect_work_file.log", self.case.folder, stdout=report)
            check = self._check_summary()
            if status == 1 and not self.stop:
                raise _Failed("inspect_work_file", 1, reason.from_check(check), state="implausible")
            self._judge("inspect_work_file", status)
            result = {"state": "ok", "program": None, "status": 0, "reason": None}
        except _Failed as f:
            if self.stop:
                return None
            result = {"state": f.state, "program": f.program, "status": f.status,
                      "reason": f.reason or self._reason_of(f.program, f.status)}
        self.record.update(result, ended=stamp.now(), check=check)
        produced = self._pair(result["state"] == "ok")
        result.update(attempt=self.record["attempt"], preparation=self.record["preparation"],
                      seconds=round(time.monotonic() - t0, 2),
                      bytes=sum(f["size"] for f in produced["files"]) if result["state"] == "ok" else 0,
                      ended=self.record["ended"])
        files.write_json(self.case.path("result.json"), result)
        return result

    def _judge(self, program, status):
        """A program that failed, or that a signal ended, ends the attempt."""
        if status != 0 or self.stop:
            raise _Failed(program, status, None)

    def _reason_of(self, program, status):
        found = reason.from_log(reason.log_lines(self.case.path(program + ".log")), program)
        return found or reason.for_status(program, status)

    def _check_summary(self):
        try:
            with open(self.case.path("check.json"), encoding="utf-8") as f:
                report = json.load(f)
        except (OSError, ValueError):
            return None
        summary = {k: report.get(k) for k in ("status", "passed", "failed_checks", "grid", "levels_hpa",
                                              "warnings")}
        summary["checks"] = [c for c in report.get("checks", []) if not c.get("passed", True)]
        return summary

    def _pair(self, converted):
        """Puts a converted pair in place and writes the manifest; returns the manifest's pair."""
        name = work_file_name(self.case.time)
        manifest_path = self.case.path("manifest.json")
        earlier = files.read_json(manifest_path) or {}
        if converted:
            names = (name + ".gdsinfo", name)
            hashed = []
            for n in names:
                files.sync_file(os.path.join(self.work, n))
                hashed.append(files.size_and_sha256(os.path.join(self.work, n)))
            # No manifest while the two files change: a folder caught between them claims nothing.
            if os.path.lexists(manifest_path):
                os.unlink(manifest_path)
            for n in names:
                os.rename(os.path.join(self.work, n), self.case.path(n))
            sync_dir(self.case.folder)
            files.remove_tree(self.work)
            pair = {"files": [dict(h, name=n, path=self.case.path(n)) for h, n in zip(hashed, names)],
                    "made_by": self.record}
        else:
            pair = earlier.get("pair") or {"files": [], "made_by": None}
        manifest = {"time": self.case.time, "attempt": self.record, "pair": pair,
                    "pair_from_this_attempt": converted}
        files.write_json(manifest_path, manifest)
        return pair


class _Failed(Exception):
    def __init__(self, program, status, text, state="failed"):
        super().__init__(text)
        self.program, self.status, self.reason, self.state = program, status, text, state


def convert_case(folder, stop):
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
    line = f"{case.time} {result['state']} {result['seconds']:.2f} {result['bytes']}"
    return (0 if result["state"] == "ok" else 1), line


def main(argv=None):
    args = sys.argv[1:] if argv is None else argv
    if args and args[0] in ("-h", "--help"):
        sys.stdout.write(USAGE)
        return 0
    if args and args[0] == "--version":
        print(f"convert-one {version()}")
        return 0
    if args and args[0] == "--":
        args = args[1:]
    elif any(a.startswith("-") for a in args):
        bad = next(a for a in args if a.startswith("-"))
        print(f"convert-one: unknown option {bad} (try --help)", file=sys.stderr)
        return 2
    if not args:
        print("convert-one: no case folder given (try --help)", file=sys.stderr)
        return 2
    stop = Stop()
    worst = 0
    for folder in args:
        try:
            status, line = convert_case(folder, stop)
        except (Unusable, files.BrokenRecord) as e:
            print(f"convert-one: {e}", file=sys.stderr)
            status, line = 2, None
        except OSError as e:
            print(f"convert-one: {folder}: {e.filename or ''}: {e.strerror}", file=sys.stderr)
            status, line = 2, None
        if line:
            print(line, flush=True)
        if stop:
            return stop.status()
        worst = max(worst, status)
    return worst
