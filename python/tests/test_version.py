import re

import pytest

from i2m_view.__main__ import main


def test_version_is_name_and_version(capsys):
    with pytest.raises(SystemExit) as end:
        main(["--version"])
    assert end.value.code == 0
    assert re.fullmatch(r"i2m-view \d+\.\d+\.\d+\S*\n", capsys.readouterr().out)
