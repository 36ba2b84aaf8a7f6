"""How the tests run the programs of the distribution: through the launchers
of the console scripts of pyproject.toml, made from the template as the build
makes them, for the packages of this source tree (or others), and those of
the build tree given to tests/python/run_pytest.sh."""

import os
import pathlib
import subprocess
import tomllib

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TEMPLATE = SOURCE / "cmake" / "templates" / "launcher.in"


def scripts():
    """{console script: entry point} of pyproject.toml."""
    with open(SOURCE / "pyproject.toml", "rb") as f:
        return tomllib.load(f)["project"]["scripts"]


def render(script, package_dir):
    """The launcher of the console script `script` with its packages at
    package_dir, as the build writes it."""
    entry = scripts()[script]
    module, function = entry.split(":")
    text = TEMPLATE.read_text()
    for name, value in (("SCRIPT", script), ("ENTRY", entry), ("ENTRY_MODULE", module),
                        ("ENTRY_FUNCTION", function), ("PYTHON_FROM_BIN", str(package_dir))):
        text = text.replace(f"@I2M_{name}@", value)
    return text


def make(directory, package_dir=SOURCE / "python", script="i2m-view"):
    """Writes directory/SCRIPT running the packages under package_dir."""
    path = directory / script
    path.write_text(render(script, package_dir))
    path.chmod(0o755)
    return path


def run(script, args, cwd, env=None, limit=None, timeout=60):
    """CompletedProcess of the script with args; `limit` is a (resource,
    bytes) pair set in the child before it starts."""
    def preexec():
        import resource
        resource.setrlimit(limit[0], (limit[1], limit[1]))

    environment = {k: v for k, v in os.environ.items() if k != "OPENBLAS_NUM_THREADS"}
    environment |= {"MPLBACKEND": "Agg", "PYTHONDONTWRITEBYTECODE": "1"} | (env or {})
    return subprocess.run([str(script)] + list(args), cwd=cwd, env=environment,
                          capture_output=True, text=True, timeout=timeout,
                          preexec_fn=preexec if limit else None)


def build_tree():
    """The build tree under test; the test is skipped without one."""
    found = os.environ.get("I2M_BUILD_DIR")
    if not found:
        pytest.skip("no build tree given (I2M_BUILD_DIR, as tests/python/run_pytest.sh BUILD sets it)")
    return pathlib.Path(found)
