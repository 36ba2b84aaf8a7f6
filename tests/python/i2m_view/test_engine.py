import xarray as xr

from i2m_view.__main__ import main
from i2m_view.engine import I2MBackendEntrypoint


def test_engine_opens_what_the_export_writes(work_file, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "adate.txt").write_text("2011101106\n")
    assert main(["export", "fx.MULwrk", "-o", "fx.nc"]) == 0
    with xr.open_dataset("fx.MULwrk", engine=I2MBackendEntrypoint) as ds, xr.open_dataset("fx.nc") as back:
        assert back.attrs.pop("history")
        xr.testing.assert_identical(ds, back)
    with xr.open_dataset("fx.MULwrk", engine=I2MBackendEntrypoint, time="2011101200", drop_variables=["tp"]) as ds:
        assert "tp" not in ds and str(ds["time"].values[0]).startswith("2011-10-12T00")


def test_engine_knows_work_files_by_name():
    engine = I2MBackendEntrypoint()
    assert engine.guess_can_open("/data/anl.bin.MULwrk")
    assert not engine.guess_can_open("/data/anl.bin.MULwrk.gdsinfo")
    assert not engine.guess_can_open("anl.nc")
