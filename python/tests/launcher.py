"""The installed i2m-view script, made from its template to run the package
of this source tree (or another) in a new process."""

import os
import pathlib
import subprocess

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TEMPLATE = SOURCE / "cmake" / "templates" / "i2m-view.in"


def make(directory, package_dir=SOURCE / "python"):
    """Writes directory/i2m-view running the package under package_dir."""
    script = directory / "i2m-view"
    script.write_text(TEMPLATE.read_text().replace("@I2M_PYTHON_FROM_BIN@", str(package_dir)))
    script.chmod(0o755)
    return script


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
