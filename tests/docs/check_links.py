#!/usr/bin/python3
"""Every link between the README and the pages of docs/ reaches its file and
heading, and the README links every page.

Usage: check_links.py SOURCE
"""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def prose(path):
    """The lines outside code blocks (fenced, or indented by four spaces)."""
    fenced = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and not line.startswith("    "):
            yield line


def anchors(path):
    """The heading anchors as GitHub makes them."""
    seen = {}
    for line in prose(path):
        m = re.match(r"#+\s+(.*)", line)
        if m:
            slug = re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-")
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            yield slug if n == 0 else f"{slug}-{n}"


def main(source):
    source = pathlib.Path(source)
    readme = source / "README.md"
    pages = [readme] + sorted((source / "docs").glob("*.md"))
    faults = []
    linked = set()
    for page in pages:
        for line in prose(page):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                file, _, anchor = target.partition("#")
                path = (page.parent / file).resolve() if file else page
                if page == readme:
                    linked.add(path)
                if not path.is_file():
                    faults.append(f"{page.relative_to(source)}: {target}: no such file")
                elif anchor and anchor not in set(anchors(path)):
                    faults.append(f"{page.relative_to(source)}: {target}: no such heading")
    for page in pages[1:]:
        if page.resolve() not in linked:
            faults.append(f"README.md does not link {page.relative_to(source)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
