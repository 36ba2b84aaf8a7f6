"""The variables of a work file, in record order, with the names people and
CF give them. Nothing here imports numpy or xarray, so that --help is quick."""

#: The 3D fields, records 1 to 5·nz, each over every level.
FIELDS = ("uw", "vw", "ht", "qnew2", "tp")

#: The surface slots 1 to 12.
SURFACE = ("lsm", "mslp", "psfc", "topo", "soilt1", "soilm1", "soilt2", "soilm2", "soilt3", "soilm3",
           "soilt4", "soilm4")

SOIL = tuple(v for v in SURFACE if v.startswith("soil"))

#: As a forecaster writes them on a map.
LONG_NAMES = {
    "uw": "Zonal wind",
    "vw": "Meridional wind",
    "ht": "Geopotential height",
    "qnew2": "Specific humidity",
    "tp": "Air temperature",
    "lsm": "Land-sea mask",
    "mslp": "Mean sea-level pressure",
    "psfc": "Surface pressure",
    "topo": "Surface height",
    **{f"soilt{n}": f"Soil temperature, layer {n}" for n in range(1, 5)},
    **{f"soilm{n}": f"Soil moisture, layer {n}" for n in range(1, 5)},
}

#: CF standard names; the soil moisture's 0-1 fraction matches none.
STANDARD_NAMES = {
    "uw": "eastward_wind",
    "vw": "northward_wind",
    "ht": "geopotential_height",
    "qnew2": "specific_humidity",
    "tp": "air_temperature",
    "lsm": "land_binary_mask",
    "mslp": "air_pressure_at_mean_sea_level",
    "psfc": "surface_air_pressure",
    "topo": "surface_altitude",
    **{f"soilt{n}": "soil_temperature" for n in range(1, 5)},
}
