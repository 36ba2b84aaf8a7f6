"""The version the build wrote into the package, else the source tree's."""
import pathlib
import re


def version():
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        cmake = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"
        found = re.search(r"project\(\S+ VERSION (\S+)", cmake.read_text()) if cmake.is_file() else None
        return found.group(1) if found else "unknown"
