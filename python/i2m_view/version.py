"""The viewer's version, without importing anything heavy."""

import pathlib
import re


def version():
    """The version CMake wrote into the installed package, else the source tree's."""
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        cmake = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"
        found = re.search(r"project\(\S+ VERSION (\S+)", cmake.read_text()) if cmake.is_file() else None
        return found.group(1) if found else "unknown"
