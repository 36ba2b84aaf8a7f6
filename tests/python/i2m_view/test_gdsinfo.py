import pytest

import fixture
from i2m_view import GdsinfoError, parse_gdsinfo


def test_levels_grid_and_labels():
    g = parse_gdsinfo(fixture.gdsinfo_text())
    assert g.pa == [100000.0, 97500.0, 95000.0]  # level 1, the bottom, first
    assert [g.kgds[e] for e in range(1, 12)] == fixture.KGDS[:11]
    assert g.kgds[20] == 255
    assert (g.nx, g.ny, g.nz) == (4, 3, 3)
    assert g.latitudes() == [10.0, 11.0, 12.0]
    assert g.longitudes() == [-20.0, -19.0, -18.0, -17.0]
    assert g.fields[3].name == "Specific humidity" and g.fields[3].unit == "kg/kg"
    assert g.slots[0].unit == ""
    assert g.slots[4].name == "Soil Temperature  layer 1"


@pytest.mark.parametrize("change", [
    lambda t: t.replace("\n", "\r\n"),
    lambda t: t[:-1],
    lambda t: t + "\n\n",
    lambda t: t.replace("          3 kgds(3)", "3\tkgds(3)").replace("Pressure in Pa", "  Pressure   in Pa "),
    lambda t: t.replace("100000.000", "1.0E+05"),
])
def test_layout_of_blanks_and_line_ends_does_not_matter(change):
    g = parse_gdsinfo(change(fixture.gdsinfo_text()))
    assert g.ny == 3 and g.pa[0] == 100000.0 and g.slots[11].name == "Soil Moisture layer 4"


@pytest.mark.parametrize("old, new, fault", [
    ("3  => Number", "4  => Number", "g: 41 lines, but 4 levels need 42"),
    ("97500.0000", "-97500.0000", 'g: line 4: expected a positive pressure in Pa, found "-97500.0000"'),
    ("kgds(5)", "kgds(6)", 'g: line 10: expected an integer followed by "kgds(5)", found "-20000 kgds(6)"'),
    ("(kg/kg)", "(g/kg)",
     'g: line 26: expected the label "Specific humidity (kg/kg)", found "Specific humidity         (g/kg)"'),
    ("          4 kgds(2)", "          0 kgds(2)", "g: a grid of 0 x 3 points (kgds(2) x kgds(3)) holds no point"),
    # What the inspection tool refuses: beyond a 4-byte float, a sign it
    # does not read, and control characters other than blanks in a label
    # (shown as \xHH in the message, as the inspection tool shows them).
    ("   95000.0000", "1e39", 'g: line 3: expected a positive pressure in Pa, found "1e39"'),
    ("   95000.0000", "1e-50", 'g: line 3: expected a positive pressure in Pa, found "1e-50"'),
    ("   95000.0000", "+50000", 'g: line 3: expected a positive pressure in Pa, found "+50000"'),
    ("Zonal wind ", "Zonal\x0bwind ",
     'g: line 23: expected the label "Zonal wind (m/s)", found "Zonal\\x0bwind                (m/s)"'),
])
def test_each_fault_names_the_line(old, new, fault):
    text = fixture.gdsinfo_text()
    assert old in text
    with pytest.raises(GdsinfoError) as e:
        parse_gdsinfo(text.replace(old, new, 1), "g")
    assert str(e.value) == fault


@pytest.mark.parametrize("lat, lon, point", [
    (10.0, -20.0, (1, 1)), (12.0, -17.0, (4, 3)), (11.5, -18.5, (3, 3)), (9.5, -20.5, (1, 1)),
    (9.49, -20.0, None), (10.0, -16.5, None), (10.0, 340.0, (1, 1)), (10.2, 340.6, (2, 1)),
])
def test_nearest_point(lat, lon, point):
    assert parse_gdsinfo(fixture.gdsinfo_text()).nearest_point(lat, lon) == point
