"""The code blocks of a Markdown page, their marks and the shell examples in
them.

A block is marked by an HTML comment on the line before it (blank lines
between are allowed):

    <!-- runnable -->           the docs test runs it as printed
    <!-- not run: REASON -->    shown only; REASON names the test or CI step
                                that runs the same commands

A runnable block whose lines begin with "$ " is a session: each such line,
with the lines that continue it after a trailing backslash, is a command,
and the lines under it up to the next command are what it prints ("..." on
a line of its own stands for any lines, none included; nothing shown means
the output is not compared). A runnable block without "$ " is one script,
which stops at its first failing command. A block with a "$ " line must
carry one of the two marks: a command shown is either run or accounted for.
"""

import dataclasses
import re

MARK = re.compile(r"<!--\s*(runnable|not run:(.*?))\s*-->\s*$")
PROMPT = "$ "


@dataclasses.dataclass
class Block:
    line: int  # of the first line of code, counted from 1
    lines: list  # the code, without the indent of an indented block
    mark: str  # "runnable", "not run" or ""
    reason: str = ""  # of a "not run" mark
    language: str = ""  # of a fenced block: ```sh


@dataclasses.dataclass
class Step:
    line: int
    command: str
    shown: list = None  # the lines it prints; None for a script, not compared


def blocks(text):
    """The code blocks of a page: fenced (```) or indented by four blanks
    after a blank line, each with the mark before it."""
    lines = text.splitlines()
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            end = next((j for j in range(i + 1, len(lines)) if lines[j].startswith("```")), len(lines))
            found.append(_block(lines, i, i + 1, lines[i + 1:end], line[3:].strip()))
            i = end + 1
        elif line.startswith("    ") and line.strip() and (i == 0 or not lines[i - 1].strip()
                                                             or MARK.match(lines[i - 1].strip())):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            while not lines[end - 1].strip():
                end -= 1
            found.append(_block(lines, i, i, [code[4:] for code in lines[i:end]]))
            i = end
        else:
            i += 1
    return found


def _block(lines, opening, first, code, language=""):
    before = opening - 1
    while before >= 0 and not lines[before].strip():
        before -= 1
    m = MARK.match(lines[before].strip()) if before >= 0 else None
    if not m:
        return Block(first + 1, code, "", language=language)
    if m.group(1) == "runnable":
        return Block(first + 1, code, "runnable", language=language)
    return Block(first + 1, code, "not run", m.group(2).strip(), language)


def is_session(block):
    return any(line.startswith(PROMPT) for line in block.lines)


def steps(block):
    """The commands of a runnable block, each with what it is shown to print.
    ValueError for a session with text before its first command."""
    if not is_session(block):
        return [Step(block.line, "\n".join(block.lines))]
    found = []
    continued = False
    for n, line in enumerate(block.lines):
        if continued:
            found[-1].command += "\n" + line
        elif line.startswith(PROMPT):
            found.append(Step(block.line + n, line[len(PROMPT):], []))
        elif not found:
            raise ValueError(f"line {block.line + n}: text before the first command: {line}")
        else:
            found[-1].shown.append(line.rstrip())
        continued = line.endswith("\\") and (continued or line.startswith(PROMPT))
    return found


def printed_as_shown(shown, got):
    """Whether the lines got are the lines shown, a line "..." standing for
    any lines; trailing blanks and blank lines at the end do not count."""
    shown = _trimmed(shown)
    got = _trimmed(got)
    # reach[j]: the shown lines so far can end just before got[j].
    reach = [True] + [False] * len(got)
    for line in shown:
        if line.strip() == "...":
            for j in range(1, len(got) + 1):
                reach[j] = reach[j] or reach[j - 1]
        else:
            reach = [False] + [reach[j] and got[j] == line for j in range(len(got))]
    return reach[-1]


def _trimmed(lines):
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines
