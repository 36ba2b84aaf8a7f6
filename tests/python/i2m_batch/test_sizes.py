import pytest

from i2m_batch import engine_slurm, memory
from i2m_batch.gribfiles import GribFile, time_key

GIB = 1 << 30


@pytest.mark.parametrize("date, hhmm, want", [
    ("20111011", "0", "2011101100"), ("20111011", "600", "2011101106"), ("20111011", "0900", "2011101109"),
    ("20111011", "1800", "2011101118"), ("20111011", "1230", "201110111230"), ("20111011", "45", "201110110045"),
])
def test_time_key_names_times_as_grib2input_does(date, hhmm, want):
    assert time_key(date, hhmm) == want


@pytest.mark.parametrize("requested, most, free, want", [
    (16, int(1.3 * GIB), 24 * GIB, (16, False)),    # 16 fit into 21.6 GB
    (16, int(1.6 * GIB), 24 * GIB, (13, True)),
    (None, 40 * GIB, 24 * GIB, (1, True)),           # one at a time even when it does not fit
    (4, 20 << 20, None, (4, False)),                 # no memory figure: the request stands
])
def test_jobs_are_capped_by_memory(requested, most, free, want):
    assert memory.jobs(requested, most, free) == want


def test_need_grows_with_messages_and_points():
    gfs = [GribFile("gfs.grb", messages=344, points=144 * 73)]
    assert 40 << 20 < memory.need(gfs) < 60 << 20
    big = [GribFile("big.grb", messages=248, points=1200 * 1000)]
    assert 1.3 * GIB < memory.need(big) < 1.6 * GIB


@pytest.mark.parametrize("n, requested, max_size, want", [
    (1000, None, 1001, 1), (1001, None, 1001, 2), (2500, None, 1001, 3), (2500, 20, 1001, 20),
    (40, 1, 11, 4),
])
def test_times_per_task_keeps_the_array_within_the_site(n, requested, max_size, want):
    assert engine_slurm.times_per_task(n, requested, max_size) == want


def test_submit_line_scales_time_with_k_and_asks_the_need_with_a_margin():
    array, after = engine_slurm.submit_lines("/s/convert-array.sbatch", "/o/lists/1.txt", "/o", 7, 3, 2,
                                             400 << 20, "/b/convert-many")
    assert "--array=1-3%2 --mem=500M --time=15 --chdir=/o --output=/o/logs/%A_%a.log" in array
    assert array.endswith("/s/convert-array.sbatch --times-per-task 3 /o/lists/1.txt)")
    assert "--dependency=afterany:${jobid%%;*}" in after
