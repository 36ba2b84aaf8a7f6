# The Python distribution of pyproject.toml, staged in the build tree as it
# will be installed, so that its programs run from there as they run
# installed: staged/python holds the packages, with the build's version, and
# the metadata that setuptools makes of pyproject.toml (it registers the
# xarray engine); staged/bin holds a launcher per console script, which finds
# the packages at a fixed place from its own folder.
set(i2m_staged "${PROJECT_BINARY_DIR}/staged")
set(I2M_PYTHON /usr/bin/python3)
set(I2M_PYTHON_PACKAGES)
set(i2m_launchers)
execute_process(COMMAND ${I2M_PYTHON} -c "import setuptools, wheel" RESULT_VARIABLE i2m_status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT i2m_status EQUAL 0)
  message(STATUS "${I2M_PYTHON} has no setuptools or wheel: the Python programs are left out "
                 "(apt-get install python3-setuptools python3-wheel)")
  return()
endif()

set(i2m_python_sources)
set(i2m_version_module "${i2m_staged}/python/i2m_common/_version.py")
# The packages are the folders of python/, as setuptools finds them.
file(GLOB i2m_package_inits CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/python/*/__init__.py")
foreach(f ${i2m_package_inits})
  get_filename_component(package "${f}" DIRECTORY)
  get_filename_component(package "${package}" NAME)
  list(APPEND I2M_PYTHON_PACKAGES "${package}")
endforeach()
foreach(package ${I2M_PYTHON_PACKAGES})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/python/${package}/*.py")
  # A module removed from the source leaves the staged tree, and so the install.
  file(GLOB staged_modules "${i2m_staged}/python/${package}/*.py")
  foreach(f ${staged_modules})
    get_filename_component(name "${f}" NAME)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/python/${package}/${name}" AND NOT f STREQUAL "${i2m_version_module}")
      file(REMOVE "${f}")
    endif()
  endforeach()
  foreach(f ${sources})
    get_filename_component(name "${f}" NAME)
    configure_file("${f}" "${i2m_staged}/python/${package}/${name}" COPYONLY)
  endforeach()
  list(APPEND i2m_python_sources ${sources})
endforeach()
configure_file(cmake/templates/_version.py.in "${i2m_version_module}" @ONLY)
configure_file(pyproject.toml "${i2m_staged}/pyproject.toml" COPYONLY)
# The mapping tables where the staged viewer looks for them, as it does in
# the source tree: share/tables beside python/.
file(GLOB i2m_tables CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/share/tables/*.table")
foreach(f ${i2m_tables})
  get_filename_component(name "${f}" NAME)
  configure_file("${f}" "${i2m_staged}/share/tables/${name}" COPYONLY)
endforeach()
# The Slurm script with the build's version in it (--version, the man page).
configure_file(scripts/slurm/convert-array.sbatch "${i2m_staged}/bin/slurm/convert-array.sbatch" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

# The metadata, made again when pyproject.toml or the version changes; the
# version is already in Python's spelling (a release, then +git... as a local
# label).
file(SHA256 "${PROJECT_SOURCE_DIR}/pyproject.toml" i2m_pyproject_hash)
set(i2m_metadata_key "${I2M_VERSION} ${i2m_pyproject_hash}")
set(i2m_metadata_stamp "${PROJECT_BINARY_DIR}/python-metadata/made-for.txt")
if(EXISTS "${i2m_metadata_stamp}")
  file(READ "${i2m_metadata_stamp}" i2m_metadata_made)
endif()
file(GLOB i2m_dist_info "${i2m_staged}/python/*.dist-info")
if(NOT i2m_metadata_made STREQUAL i2m_metadata_key OR NOT i2m_dist_info)
  file(REMOVE_RECURSE "${PROJECT_BINARY_DIR}/python-metadata" ${i2m_dist_info})
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/python-metadata")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${i2m_staged}/python" PYTHONDONTWRITEBYTECODE=1
            ${I2M_PYTHON} -c [[
import sys, warnings
warnings.filterwarnings("ignore", "Support for `\\[tool.setuptools\\]`")
from setuptools import build_meta
print(build_meta.prepare_metadata_for_build_wheel(sys.argv[1]))
]] "${PROJECT_BINARY_DIR}/python-metadata"
    WORKING_DIRECTORY "${i2m_staged}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "setuptools cannot make the Python distribution's metadata (apt-get install "
                        "python3-setuptools python3-wheel):\n${err}")
  endif()
  string(REGEX REPLACE ".*\n" "" i2m_dist_info_name "${out}")
  file(COPY "${PROJECT_BINARY_DIR}/python-metadata/${i2m_dist_info_name}" DESTINATION "${i2m_staged}/python")
  file(WRITE "${i2m_metadata_stamp}" "${i2m_metadata_key}")
  file(GLOB i2m_dist_info "${i2m_staged}/python/*.dist-info")
endif()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/pyproject.toml")

# A launcher per console script: the staged one finds the staged packages, the
# installed one its own.
file(STRINGS "${i2m_dist_info}/entry_points.txt" i2m_entry_lines)
set(i2m_section "")
foreach(line IN LISTS i2m_entry_lines)
  if(line MATCHES "^\\[(.+)\\]$")
    set(i2m_section "${CMAKE_MATCH_1}")
  elseif(i2m_section STREQUAL "console_scripts" AND line MATCHES "^([^ =]+) *= *(([A-Za-z0-9_.]+):([A-Za-z0-9_]+))$")
    set(I2M_SCRIPT "${CMAKE_MATCH_1}")
    set(I2M_ENTRY "${CMAKE_MATCH_2}")
    set(I2M_ENTRY_MODULE "${CMAKE_MATCH_3}")
    set(I2M_ENTRY_FUNCTION "${CMAKE_MATCH_4}")
    foreach(where staged installed)
      if(where STREQUAL "staged")
        set(I2M_PYTHON_FROM_BIN "../python")
        set(launcher "${i2m_staged}/bin/${I2M_SCRIPT}")
      else()
        set(I2M_PYTHON_FROM_BIN "${i2m_python_from_bin}")
        set(launcher "${PROJECT_BINARY_DIR}/launchers/${I2M_SCRIPT}")
      endif()
      configure_file(cmake/templates/launcher.in "${launcher}" @ONLY
                     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
    endforeach()
    list(APPEND i2m_launchers "${PROJECT_BINARY_DIR}/launchers/${I2M_SCRIPT}")
  endif()
endforeach()
