"""The command lines of convert-many and convert-one: argparse, with help laid
out as GNU tools lay it out and a usage error as one line with status 2."""

import argparse
import io
import sys
from typing import NoReturn


class HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """'Usage:' and 'or:' lines with the description right below them; each
    option as '-o, --output DIR', a long option alone indented as if it had
    a short one, and its help as written, line by line, from one column.
    help2man makes the man pages from this."""

    def _format_usage(self, usage: str | None, actions: object, groups: object, prefix: str | None) -> str:
        return f"Usage: {(usage or '') % {'prog': self._prog}}\n"

    def _format_action_invocation(self, action: argparse.Action) -> str:
        names = ", ".join(action.option_strings)
        if action.nargs != 0:
            names += f" {action.metavar}"
        return names if not action.option_strings[0].startswith("--") else "    " + names

    def _format_action(self, action: argparse.Action) -> str:
        column = min(self._action_max_length + 2, self._max_help_position)
        header = " " * self._current_indent + self._format_action_invocation(action)
        first, *rest = self._expand_help(action).splitlines()
        lines = [header.ljust(column - 2) + "  " + first] + [" " * column + line for line in rest]
        return "\n".join(lines) + "\n"


class Parser(argparse.ArgumentParser):
    """A usage error is one line on standard error and the program's status
    for bad usage."""

    def __init__(self, prog: str, usage: str, description: str, epilog: str, usage_status: int) -> None:
        super().__init__(prog=prog, usage=usage, description=description, epilog=epilog, add_help=False,
                         allow_abbrev=False, formatter_class=HelpFormatter)
        self._optionals.title = None
        self.usage_status = usage_status

    def error(self, message: str) -> NoReturn:
        self.exit(self.usage_status, f"{self.prog}: {message}\n")


def add_help_and_version(parser: argparse.ArgumentParser, version: str) -> None:
    parser.add_argument("-h", "--help", action="help", help="show this help and exit")
    parser.add_argument("--version", action="version", version=f"{parser.prog} {version}",
                        help="show the version and exit")


def whole(text: str) -> int:
    """A count from 1."""
    if not text.isdigit() or int(text) < 1:
        raise argparse.ArgumentTypeError(f"need a whole number from 1, not '{text}'")
    return int(text)


def given(text: str) -> str:
    """A value that is not empty."""
    if not text:
        raise argparse.ArgumentTypeError("needs a value")
    return text


def names_as_given() -> None:
    """Standard output and error write file names as the file system holds them, UTF-8 or not."""
    for stream in (sys.stdout, sys.stderr):
        if isinstance(stream, io.TextIOWrapper):
            stream.reconfigure(errors="surrogateescape")
