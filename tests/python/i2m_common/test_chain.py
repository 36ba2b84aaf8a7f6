"""The Python programs' names and statuses are the chain's: the module holds
exactly the Python side's rows of the table every side is checked against."""
import pathlib

from i2m_common import chain

TABLE = pathlib.Path(__file__).resolve().parents[2] / "format" / "chain_names.tsv"


def rows():
    """The table's rows that the Python side spells."""
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            kind, key, value, sides = line.split("\t")
            if "python" in sides.split(","):
                yield kind, key, value


def test_the_module_holds_the_tables_facts_and_no_other():
    table = list(rows())
    assert len(table) == len(set(table))
    assert sorted(chain.table()) == sorted(table)


def test_the_names_follow_from_the_field_file():
    work = chain.work_file(chain.field_file("2011101100"))
    assert (work, chain.grid_description_file(work)) == ("fields_2011101100.bin.MULwrk",
                                                         "fields_2011101100.bin.MULwrk.gdsinfo")
