"""The batch's JSON documents keep their keys and shapes: what the driver
wrote before its records were dataclasses reads and writes back byte for
byte."""
import pathlib

import pytest

from i2m_batch.documents import AttemptRecord, Batch, Manifest, Prepared, Result
from i2m_batch.files import BrokenRecord, read_document, write_document

GOLDEN = pathlib.Path(__file__).parent / "golden"


@pytest.mark.parametrize("name, kind", [
    ("batch.json", Batch), ("batch.prepared.json", Batch), ("case.json", Prepared),
    ("attempt.json", AttemptRecord), ("result.json", Result), ("manifest.earlier_pair.json", Manifest),
    ("manifest.failed.json", Manifest),
])
def test_a_document_reads_and_writes_back_the_same(tmp_path, name, kind):
    document = read_document(str(GOLDEN / name), kind)
    assert isinstance(document, kind)
    write_document(str(tmp_path / name), document)
    assert (tmp_path / name).read_bytes() == (GOLDEN / name).read_bytes()


@pytest.mark.parametrize("text", ['{"times":', '[]', '{"attempt": 1}', '{"time": 3, "attempt": [], "pair": 1}'])
def test_what_is_not_a_document_is_named_as_a_broken_record(tmp_path, text):
    (tmp_path / "manifest.json").write_text(text)
    with pytest.raises(BrokenRecord, match="manifest.json: not a record of the batch"):
        read_document(str(tmp_path / "manifest.json"), Manifest)
