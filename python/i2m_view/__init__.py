"""Read the model work file and its grid description file, and draw them."""

from .gdsinfo import FIELDS_3D, SLOTS, GdsinfoError, GridInfo, parse_gdsinfo, read_gdsinfo
from .reader import WorkFileError, open_work_file

__all__ = ["FIELDS_3D", "SLOTS", "GdsinfoError", "GridInfo", "WorkFileError", "open_work_file",
           "parse_gdsinfo", "read_gdsinfo"]
