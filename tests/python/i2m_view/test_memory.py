import os
import subprocess
import sys

import programs

# In a process of its own, under an address-space limit: the reservation,
# then products of the shapes a drawing makes with almost no room left.
CHILD = """
import os, resource
from i2m_view.memory import reserve_room

def limit_to(room):
    with open("/proc/self/status") as status:
        used = next(int(line.split()[1]) << 10 for line in status if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (used + room, used + room))

limit_to(600 << 20)
reserve_room()
threads = len(os.listdir("/proc/self/task"))
import numpy as np
limit_to(32 << 20)  # less than a buffer of OpenBLAS's own
for m, k, n in ((2, 2, 2), (101, 101, 101), (300, 300, 300), (1, 1000, 2000), (2000, 1000, 1)):
    np.ones((m, k)) @ np.ones((k, n))
print(threads)
"""


def test_under_a_limit_openblas_has_one_thread_and_its_buffer_before_the_work():
    # Eight threads asked for: more than one on any machine with two cores.
    environment = os.environ | {"OPENBLAS_NUM_THREADS": "8", "PYTHONDONTWRITEBYTECODE": "1"}
    done = subprocess.run([sys.executable, "-c", CHILD], cwd=programs.SOURCE / "python", env=environment,
                          capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "1\n", "")
