import pytest

import fixture
import gfs


@pytest.fixture
def work_file(tmp_path):
    return fixture.write_fixture(tmp_path)


@pytest.fixture(scope="session")
def gfs_window(tmp_path_factory):
    """{time: work file} of both GFS samples over the eastern Atlantic and Europe."""
    return {t: gfs.convert(tmp_path_factory.mktemp(f"window{t}"), s, gfs.WINDOW) for t, s in gfs.TIMES.items()}


@pytest.fixture(scope="session")
def gfs_globe(tmp_path_factory):
    """The work file of the 2011-10-11 GFS sample over the whole globe."""
    return gfs.convert(tmp_path_factory.mktemp("globe"), gfs.TIMES["2011101100"])
