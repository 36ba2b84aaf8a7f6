import pytest

from i2m_batch import engine_slurm, memory
from i2m_batch.gribfiles import time_key

GIB = 1 << 30


@pytest.mark.parametrize("date, hhmm, want", [
    ("20111011", "0", "2011101100"), ("20111011", "600", "2011101106"), ("20111011", "0900", "2011101109"),
    ("20111011", "1800", "2011101118"), ("20111011", "1230", "201110111230"), ("20111011", "45", "201110110045"),
])
def test_time_key_names_times_as_grib2input_does(date, hhmm, want):
    assert time_key(date, hhmm) == want


MIB = 1 << 20


@pytest.mark.parametrize("requested, given, cores, free, want", [
    (None, None, 8, 24 * GIB, memory.Plan(8, 1)),                   # a time per core, one thread each
    (2, None, 8, 24 * GIB, memory.Plan(2, 4)),                      # the cores shared out
    (3, None, 8, 24 * GIB, memory.Plan(3, 2)),
    (16, None, 8, 24 * GIB, memory.Plan(8, 1, "cores")),            # never more than a job a core
    (None, 4, 8, 24 * GIB, memory.Plan(2, 4)),                      # grib2input's own --threads
    (4, 4, 8, 24 * GIB, memory.Plan(2, 4, "cores")),
    (None, None, 8, 1 * GIB, memory.Plan(3, 1, "memory")),          # 0.9 GiB hold 3 times of 300 MiB
    (None, None, 8, 100 * MIB, memory.Plan(1, 1, "memory")),        # one at a time even when it does not fit
    (4, None, None, 24 * GIB, memory.Plan(4, 1)),                   # other hosts' cores: the request stands
    (4, None, 8, None, memory.Plan(4, 2)),                          # no memory figure
])
def test_jobs_and_threads_fit_the_cores_and_the_memory(requested, given, cores, free, want):
    assert memory.plan(requested, given, cores, lambda threads: 300 * MIB, free) == want


def test_need_follows_the_programs_bounds_not_the_messages():
    # The 2.5 degree GFS grid through a small window: grib2input's bound, 56 MiB and 24 bytes a point
    # a thread, and convert-one around it.
    assert memory.need(144 * 73, 29, 17, 1) == 32 * MIB + 56 * MIB + 24 * 144 * 73
    assert memory.need(144 * 73, 29, 17, 8) == 32 * MIB + 56 * MIB + 8 * 24 * 144 * 73
    # A 0.25 degree global grid: the decoding threads hold no more than 200 MiB together.
    assert memory.need(1440 * 721, 1440, 721, 15) == 32 * MIB + 256 * MIB
    # The whole of a 0.1 degree grid, whatever its levels: the converter's 32 MiB and eight fields.
    assert memory.need(3600 * 1801, 3600, 1801, 1) == 32 * MIB + 32 * MIB + 8 * 4 * 3600 * 1801
    # 1200 x 1000 points of 40 levels held 1.3 GB a time before the converter streamed.
    assert memory.need(1440 * 721, 1200, 1000, 1) < 0.15 * GIB


@pytest.mark.parametrize("n, requested, max_size, want", [
    (1000, None, 1001, 1), (1001, None, 1001, 2), (2500, None, 1001, 3), (2500, 20, 1001, 20),
    (40, 1, 11, 4),
])
def test_times_per_task_keeps_the_array_within_the_site(n, requested, max_size, want):
    assert engine_slurm.times_per_task(n, requested, max_size) == want


def test_submit_line_scales_time_with_k_and_asks_the_need_with_a_margin():
    array, after = engine_slurm.submit_lines("/s/convert-array.sbatch", "/o/lists/1.txt", "/o", 7, 3, 2,
                                             400 << 20, 4, "/b/convert-many")
    assert "--array=1-3%2 --cpus-per-task=4 --mem=500M --time=15 --chdir=/o --output=/o/logs/%A_%a.log" in array
    assert array.endswith("/s/convert-array.sbatch --times-per-task 3 /o/lists/1.txt)")
    assert "--dependency=afterany:${jobid%%;*}" in after


def _tree(root, files):
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


MEMINFO = {"proc/meminfo": "MemTotal: 33554432 kB\nMemAvailable: 16777216 kB\n"}  # 16 GiB available


@pytest.mark.parametrize("files, want", [
    # cgroup v2: the job's group may use 2 GiB and uses 1.5; its parent, 8 GiB of which 7.9 are used.
    ({"proc/self/cgroup": "0::/batch/job\n", "cg/cgroup.controllers": "memory\n",
      "cg/batch/job/memory.max": f"{2 * GIB}\n", "cg/batch/job/memory.current": f"{3 * GIB // 2}\n",
      "cg/batch/memory.max": f"{8 * GIB}\n", "cg/batch/memory.current": f"{79 * GIB // 10}\n"},
     8 * GIB - 79 * GIB // 10),
    ({"proc/self/cgroup": "0::/job\n", "cg/cgroup.controllers": "memory\n",
      "cg/job/memory.max": f"{2 * GIB}\n", "cg/job/memory.current": f"{3 * GIB // 2}\n"}, GIB // 2),
    ({"proc/self/cgroup": "0::/job\n", "cg/cgroup.controllers": "memory\n",
      "cg/job/memory.max": "max\n", "cg/job/memory.current": f"{GIB}\n"}, 16 * GIB),
    # cgroup v1, the root unlimited.
    ({"proc/self/cgroup": "4:memory:/slurm/job\n0::/\n", "cg/memory/slurm/job/memory.limit_in_bytes": f"{4 * GIB}\n",
      "cg/memory/slurm/job/memory.usage_in_bytes": f"{3 * GIB}\n",
      "cg/memory/memory.limit_in_bytes": "9223372036854771712\n", "cg/memory/memory.usage_in_bytes": f"{GIB}\n"},
     GIB),
    # A container sees its own group as the mount's root.
    ({"proc/self/cgroup": "4:memory:/outside/me\n", "cg/memory/memory.limit_in_bytes": f"{3 * GIB}\n",
      "cg/memory/memory.usage_in_bytes": f"{GIB}\n"}, 2 * GIB),
    ({"proc/self/cgroup": "0::/\n"}, 16 * GIB),
])
def test_available_memory_is_each_groups_limit_less_its_use(tmp_path, files, want):
    _tree(tmp_path, MEMINFO | files)
    assert memory.available(str(tmp_path / "proc"), str(tmp_path / "cg")) == want


def test_nothing_to_read_says_nothing(tmp_path):
    assert memory.available(str(tmp_path / "proc"), str(tmp_path / "cg")) is None
