import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.dirname(__file__))

import fixture  # noqa: E402


@pytest.fixture
def work_file(tmp_path):
    return fixture.write_fixture(tmp_path)
