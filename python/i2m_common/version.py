"""The version every program of the project prints.

A build writes it into _version.py beside this file, as cmake/version.cmake
made it. A checkout without a build gets it from git by the same rule: the
project's version alone for a clean checkout of its tag v<version> or a tree
without git, else <version>+git<N>.<commit>, and .dirty after that for
changes not committed."""

import pathlib
import re
import subprocess

#: The checkout this file lies in, when it lies in one: python/i2m_common/.
SOURCE = pathlib.Path(__file__).resolve().parents[2]


def version() -> str:
    """The build's version, else the checkout's."""
    try:
        from ._version import VERSION
    except ImportError:
        return source_version(SOURCE)
    return str(VERSION)


def __getattr__(name: str) -> str:
    # The packaging metadata reads the version as an attribute.
    if name == "VERSION":
        return version()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def project_version(root: pathlib.Path) -> str | None:
    """The version in the project() of root's CMakeLists.txt."""
    try:
        text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    except OSError:
        return None
    found = re.search(r"project\(\S+ VERSION (\S+)", text)
    return found.group(1) if found else None


def _git(root: pathlib.Path, *args: str) -> str:
    """git's output in root, empty where it fails, as version.cmake takes it."""
    try:
        done = subprocess.run(["git", "--no-optional-locks", *args], cwd=root, capture_output=True, text=True,
                              check=False)
    except OSError:
        return ""
    return done.stdout.strip() if done.returncode == 0 else ""


def source_version(root: pathlib.Path) -> str:
    """The version of the checkout at root, by cmake/version.cmake's rule."""
    release = project_version(root)
    if release is None:
        return "unknown"
    head = _git(root, "rev-parse", "-q", "--verify", "HEAD")
    if not head:
        return release
    changes = _git(root, "status", "--porcelain", "--untracked-files=no")
    tagged = _git(root, "rev-parse", "-q", "--verify", f"refs/tags/v{release}^{{commit}}")
    if tagged == head and not changes:
        return release
    count, commit = _git(root, "rev-list", "--count", "HEAD"), _git(root, "rev-parse", "--short", "HEAD")
    built = f"{release}+git{count}.{commit}"
    return built + ".dirty" if changes else built
