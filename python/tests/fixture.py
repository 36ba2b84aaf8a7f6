"""A small work file and its grid description file with known values.

4 x 3 points on 1000, 850 and 500 hPa over 10N-12N, 20W-17W, written in the
converter's formats, with -99999.0, NaN and empty soil cells in known places.
"""

import numpy as np

NX, NY, NZ = 4, 3, 3
PR = [1000.0, 850.0, 500.0]
KGDS = [0, NX, NY, 10000, -20000, 128, 12000, -17000, 1000, 1000, 64, 255]

LABELS_3D = [
    "Zonal wind                (m/s)",
    "Meridional wind           (m/s)",
    "Geopotential height       (m)",
    "Specific humidity         (kg/kg)",
    "Temperature               (K)",
]
LABELS_2D = [
    "Land-sea mask             ( )",
    "M S L Pressure            (hPa)",
    "Surface Pressure          (hPa)",
    "Topography                (m)",
] + [f"Soil {kind}layer {n} {unit}" for n in range(1, 5)
     for kind, unit in (("Temperature  ", "(K)"), ("Moisture ", "    (0-1)"))]


def list_real(v):
    """A float as a list-style line shows it (values from 0.1 to 1e9)."""
    digits = 9 - len(str(int(abs(v))))
    return f"{v:.{digits}f}".rjust(12) + "    "


def gdsinfo_text():
    lines = [f" {NZ:11d}  => Number of Levels", " Pressure in Pa"]
    lines += [" " + list_real(np.float32(100.0) * np.float32(p)) for p in reversed(PR)]
    lines += [f" {v:11d} kgds({e})" for e, v in enumerate(KGDS, start=1)]
    lines += ["", " Fields names and writing order", "", "         3D ",
              " first written record: botton of the atmosphere"]
    lines += [" " + l for l in LABELS_3D]
    lines += ["", "         2D"]
    lines += [" " + l for l in LABELS_2D]
    return "\n".join(lines) + "\n"


def records():
    """All 5·nz + 12 records as an array (record, j, i), record 1 first."""
    r = np.zeros((5 * NZ + 12, NY, NX), dtype=np.float32)
    j, i = np.mgrid[1:NY + 1, 1:NX + 1].astype(np.float32)
    base_ht = [100.0, 1500.0, 5600.0]
    base_tp = [290.0, 280.0, 255.0]
    for k in range(1, NZ + 1):
        r[k - 1] = 10.0 * k + i + np.float32(0.25) * (j - 1)
        r[NZ + k - 1] = -2.0 * k + np.float32(0.5) * i - np.float32(0.25) * j
        r[2 * NZ + k - 1] = base_ht[k - 1] + 10.0 * i + j
        r[3 * NZ + k - 1] = np.float32(0.001) * np.float32(4 - k) + np.float32(0.0001) * i
        r[4 * NZ + k - 1] = base_tp[k - 1] + np.float32(0.5) * i - j
    s0 = 5 * NZ - 1  # record of slot s is s0 + s
    land = i <= 2
    r[s0 + 1] = np.where(land, 1.0, 0.0)
    r[s0 + 2] = 1010.0 + i - j
    r[s0 + 3] = 1000.0 - 10.0 * j
    r[s0 + 4] = np.where(land, 100.0 * j, 0.0)
    for layer in range(1, 5):
        r[s0 + 3 + 2 * layer] = 280.0 + layer + np.float32(0.5) * i
        r[s0 + 4 + 2 * layer] = np.float32(0.2) + np.float32(0.05) * np.float32(layer)
    # The markers; (record, j, i) counted from 1.
    def at(rec, ii, jj):
        return rec - 1, jj - 1, ii - 1
    r[at(2, 3, 2)] = -99999.0            # uw, 850 hPa
    r[2 * NZ - 1] = -99999.0              # vw, 500 hPa: all of it
    r[at(3 * NZ + 1, 4, 1)] = np.nan      # qnew2, 1000 hPa
    r[at(3 * NZ + 1, 4, 2)] = -99999.0
    r[at(5 * NZ, 1, 3)] = np.nan          # tp, 500 hPa
    r[at(5 * NZ + 3, 2, 2)] = np.nan      # psfc
    r[at(5 * NZ + 5, 4, 3)] = 0.0         # soilt1
    r[at(5 * NZ + 6, 3, 1)] = 0.0         # soilm1
    r[at(5 * NZ + 6, 4, 1)] = 0.0
    r[at(5 * NZ + 9, 1, 1)] = -99999.0    # soilt3
    r[5 * NZ + 11] = 0.0                  # soilm4: empty
    return r


def write_fixture(directory, name="fx.MULwrk"):
    """Writes the pair into directory; returns the work file's path."""
    work = directory / name
    records().astype("<f4").tofile(work)
    (directory / (name + ".gdsinfo")).write_text(gdsinfo_text())
    return work
