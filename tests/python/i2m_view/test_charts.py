"""The charts of i2m-view map on real GFS work files: each option changes the
picture where it should and nowhere else, the scales stay put from one time
to the next, and a call of many charts writes what it says."""

import os

import matplotlib.image
import numpy as np
import pytest

import gfs
import programs
from i2m_view import open_work_file
from i2m_view.plot import MAP_SIZE, map_figure
from i2m_view.scales import default_scale

OCT, JAN = "2011101100", "2011011512"


def pixels(fig):
    fig.canvas.draw()
    return np.asarray(fig.canvas.buffer_rgba())[..., :3].copy()


def regions(fig):
    """{name: (rows, columns) slices} of the parts of a map figure."""
    ax, bar = fig.axes[0], fig.axes[1]
    height = fig.canvas.get_width_height()[1]
    parts = {"axes": ax, "colour bar": bar, "title": fig._suptitle, "subtitle": ax.title}
    if ax.get_legend():
        parts["legend"] = ax.get_legend()
    found = {}
    for name, artist in parts.items():
        box = artist.get_window_extent()
        found[name] = (slice(max(0, int(height - box.y1) - 2), int(height - box.y0) + 3),
                       slice(max(0, int(box.x0) - 2), int(box.x1) + 3))
    # The axes' tick labels belong to it; the colour bar's too.
    box = bar.get_tightbbox()
    found["colour bar"] = (slice(max(0, int(height - box.y1) - 2), int(height - box.y0) + 3),
                           slice(max(0, int(box.x0) - 2), int(box.x1) + 3))
    return found


def where_changed(base, other):
    """The regions in which the two figures differ, and whether they differ
    outside every region."""
    a, b = pixels(base), pixels(other)
    assert a.shape == b.shape == (MAP_SIZE[1], MAP_SIZE[0], 3)
    changed = (a != b).any(axis=2)
    named = list(regions(base).items()) + list(regions(other).items())
    hit = {name for name, (rows, cols) in named if changed[rows, cols].any()}
    rest = changed.copy()
    for _, (rows, cols) in named:
        rest[rows, cols] = False
    return hit, bool(rest.any())


@pytest.mark.parametrize("var, level, base, option, expected", [
    ("tp", 850.0, {}, {"wind": 850.0}, {"axes", "legend"}),
    ("tp", 850.0, {"wind": 850.0}, {"wind": 850.0, "vectors": True}, {"axes", "legend"}),
    ("tp", 850.0, {}, {"wind": "bottom"}, {"axes", "legend"}),
    ("tp", 500.0, {}, {"contours": ("ht", 500.0)}, {"axes", "legend"}),
    ("uw", 250.0, {}, {"contours": ("mslp", None)}, {"axes", "legend"}),
    ("tp", 850.0, {}, {"coast": "model"}, {"axes", "legend"}),
    ("mslp", None, {}, {"scale": (990.0, 1030.0)}, {"axes", "colour bar"}),
    ("tp", 850.0, {}, {"scale": "own"}, {"axes", "colour bar"}),
])
def test_each_option_changes_the_map_where_it_should_and_nowhere_else(gfs_window, var, level, base, option,
                                                                        expected):
    ds = open_work_file(gfs_window[OCT])
    hit, elsewhere = where_changed(map_figure(ds, var, level, **base)[0], map_figure(ds, var, level, **option)[0])
    # The legend names what is drawn; its box may be the same and its text alike.
    assert hit - {"legend"} == expected - {"legend"} and not elsewhere


def test_temperatures_are_celsius_unless_kelvin_on_the_same_colours(gfs_window):
    ds = open_work_file(gfs_window[OCT])
    shown = {}
    for kelvin in (False, True):
        fig, _ = map_figure(ds, "tp", 850.0, kelvin=kelvin)
        mesh = fig.axes[0].collections[0]
        shown[kelvin] = (mesh.norm(mesh.get_array()), fig._suptitle.get_text(), fig.axes[1].get_ylabel())
    np.testing.assert_allclose(shown[False][0], shown[True][0], atol=1e-6)
    assert shown[False][1].startswith("Air temperature (°C) at 850 hPa") and shown[False][2].endswith("(°C)")
    assert shown[True][1].startswith("Air temperature (K) at 850 hPa") and shown[True][2].endswith("(K)")


@pytest.mark.parametrize("var, level", [("tp", 850.0), ("ht", 500.0), ("mslp", None), ("soilt1", None)])
def test_two_times_share_one_scale_unless_each_has_its_own(gfs_window, var, level):
    oct_, jan = (open_work_file(gfs_window[t]) for t in (OCT, JAN))
    fixed = default_scale(var, level)
    bars = []
    for ds in (oct_, jan):
        fig, _ = map_figure(ds, var, level)
        norm = fig.axes[0].collections[0].norm
        assert (norm.vmin, norm.vmax) == (fixed.lo, fixed.hi)
        box = fig.axes[1].get_window_extent()
        image = pixels(fig)[::-1]  # rows from the bottom, as the box counts them
        bars.append((image[int(box.y0):int(box.y1), int(box.x0):int(box.x1)],
                     [t.get_text() for t in fig.axes[1].get_yticklabels()]))
    np.testing.assert_array_equal(bars[0][0], bars[1][0])
    assert bars[0][1] == bars[1][1]
    own = [map_figure(ds, var, level, scale="own")[0].axes[0].collections[0].norm for ds in (oct_, jan)]
    assert (own[0].vmin, own[0].vmax) != (own[1].vmin, own[1].vmax)


def test_coasts_and_borders_follow_the_charts_scale(gfs_window, gfs_globe):
    window = map_figure(open_work_file(gfs_window[OCT]), "tp", 850.0)[0]
    globe = map_figure(open_work_file(gfs_globe), "tp", 850.0)[0]
    labels = [[t.get_text() for t in f.axes[0].get_legend().get_texts()] for f in (window, globe)]
    assert labels == [["coast, border (GSHHG, low)"], ["coast, border (GSHHG, crude)"]]
    # The model's coast only where asked for: the land-sea mask's line.
    both = map_figure(open_work_file(gfs_window[OCT]), "tp", 850.0, coast="both")[0]
    assert [t.get_text() for t in both.axes[0].get_legend().get_texts()] == [
        "coast, border (GSHHG, low)", "coast (land-sea mask 0.5)"]
    none = map_figure(open_work_file(gfs_window[OCT]), "tp", 850.0, coast="none")[0]
    assert none.axes[0].get_legend() is None


def test_many_charts_in_one_call_write_what_they_say(gfs_window, tmp_path):
    script = programs.make(tmp_path)
    out = tmp_path / "charts"
    out.mkdir()
    files = [str(gfs_window[t]) for t in (OCT, JAN)]
    done = programs.run(script, ["map"] + files + ["tp,ht:500,soilm1", "--level", "850,500", "--preset",
                                                    "t850,msl", "-d", "charts"], tmp_path, timeout=300)
    names = [f"{os.path.basename(f)}.{c}.png" for f in files
             for c in ("tp.850hPa", "tp.500hPa", "ht.500hPa", "soilm1", "t850", "msl")]
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "".join(f"charts/{n}\n" for n in names)
    assert sorted(os.listdir(out)) == sorted(names)
    for n in names:
        assert matplotlib.image.imread(out / n).shape == (MAP_SIZE[1], MAP_SIZE[0], 4)
    # A chart of the batch is the chart of a call of its own, on the same scale.
    alone = programs.run(script, ["map", files[1], "tp", "--level", "500", "-o", "alone.png"], tmp_path)
    assert (alone.returncode, alone.stdout) == (0, "alone.png\n")
    np.testing.assert_array_equal(matplotlib.image.imread(tmp_path / "alone.png"),
                                  matplotlib.image.imread(out / names[7]))


@pytest.mark.parametrize("args, line", [
    (["tp", "--level", "850,500", "-o", "x.png"], "-o names one picture, and this call draws 4 charts: give a "
                                                  "folder with -d"),
    (["tp", "--level", "850,875,500"], "no level at 875 hPa; the levels are "),
    (["tp", "--level", "850", "-d", "nosuch"], "nosuch: No such file or directory"),
    (["--preset", "z700"], "no preset 'z700'; the presets are z500, t850, msl"),
    (["tp", "--level", "850", "--range", "-10,10,1"], None),
    (["tp,mslp", "--level", "850", "--range=960,1000"], "--range MIN,MAX is for a call of one field: write "
                                                        "--range FIELD=MIN,MAX"),
    (["tp", "--level", "850", "--contours", "ht:875"], "no level at 875 hPa"),
    (["tp", "--level", "850", "--wind", "875"], "no level at 875 hPa"),
])
def test_a_many_charts_call_that_cannot_be_drawn_writes_nothing(gfs_window, tmp_path, args, line):
    script = programs.make(tmp_path)
    files = [str(gfs_window[t]) for t in (OCT, JAN)]
    done = programs.run(script, ["map"] + files + args, tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    if line:
        assert done.stderr.startswith(f"i2m-view: {line}")
        assert done.stderr.count("\n") == 1
    assert sorted(os.listdir(tmp_path)) == ["i2m-view"]


def test_charts_that_would_share_a_name_are_refused(gfs_window, gfs_globe, tmp_path):
    script = programs.make(tmp_path)
    done = programs.run(script, ["map", str(gfs_window[OCT]), str(gfs_globe), "lsm"], tmp_path)
    assert done.returncode == 2
    assert done.stderr == (f"i2m-view: two charts would be written as {gfs_window[OCT].name}.lsm.png: of "
                           f"{gfs_window[OCT]} and {gfs_globe}\n")
    assert sorted(os.listdir(tmp_path)) == ["i2m-view"]


def test_the_example_of_the_page_runs_as_printed(tmp_path):
    page = (programs.SOURCE / "docs" / "python.md").read_text()
    block = page[page.index("a sounding over the Alps and a profile:\n\n"):].split("\n\n")[1]
    commands = [line.strip() for line in block.splitlines()]
    assert commands[0] == "mkdir charts" and all(c.startswith("i2m-view ") for c in commands[1:])
    for t, sample in gfs.TIMES.items():
        (tmp_path / "cases" / t).mkdir(parents=True)
        gfs.convert(tmp_path / "cases" / t, sample, gfs.WINDOW)
    programs.make(tmp_path / "cases")
    env = {"PATH": f"{tmp_path / 'cases'}:{os.environ['PATH']}"}
    for command in commands:
        done = programs.run("/bin/bash", ["-c", command], tmp_path, env=env, timeout=300)
        assert (done.returncode, done.stderr) == (0, ""), command
    charts = sorted(os.listdir(tmp_path / "charts"))
    assert charts == sorted(f"fields_{t}.bin.MULwrk.{c}.png" for t in gfs.TIMES
                            for c in ("tp.850hPa", "ht.500hPa", "z500", "t850", "msl"))
    for name in ("jet.png", "fields_2011101100.bin.MULwrk.sounding.16.11.png",
                 "fields_2011101100.bin.MULwrk.profile.5.5.png"):
        assert matplotlib.image.imread(tmp_path / name).shape[2] == 4


def test_a_range_goes_to_its_field_and_level_first():
    from i2m_view.charts import Chart, range_for
    ranges = {("tp", 850.0): (1.0, 2.0), ("tp", None): (3.0, 4.0), None: (5.0, 6.0)}
    assert [range_for(ranges, Chart(v, level)) for v, level in (("tp", 850.0), ("tp", 500.0), ("mslp", None))] == [
        (1.0, 2.0), (3.0, 4.0), (5.0, 6.0)]
    assert range_for({}, Chart("tp", 850.0)) is None


def test_a_common_scale_spans_every_time(gfs_window):
    from i2m_view.charts import Chart, common_ranges
    datasets = [open_work_file(gfs_window[t]) for t in (OCT, JAN)]
    charts = [Chart("tp", 850.0), Chart("soilm1")]
    found = common_ranges(datasets, charts, kelvin=False)
    tp = [ds["tp"].sel(level=850).values - 273.15 for ds in datasets]
    assert found[("tp", 850.0)] == pytest.approx((min(v.min() for v in tp), max(v.max() for v in tp)))
    # Over land only, as the soil charts show it.
    soil = [ds["soilm1"].values[(ds["lsm"].values == 1) & (ds["soilm1"].values != 0)] for ds in datasets]
    assert found[("soilm1", None)] == pytest.approx((min(v.min() for v in soil), max(v.max() for v in soil)))
