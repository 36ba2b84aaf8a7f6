import pytest

import fixture


@pytest.fixture
def work_file(tmp_path):
    return fixture.write_fixture(tmp_path)
