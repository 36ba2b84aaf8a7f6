# What `cmake --install` puts under the prefix, the man pages and the Debian
# package. Layout:
#   bin/                      the programs, the batch driver, i2m-view
#   lib/python3/dist-packages i2m_view/ and its metadata, which registers its
#                             xarray engine, and i2m_batch/ (the batch driver);
#                             Debian's python3 looks there under /usr
#   share/input2modeldata/    tables/, slurm/
#   share/man/man1/           one page per program, gzipped
#   share/doc/input2modeldata README.md, docs/ (its pages and pictures), and
#                             from package.cmake copyright, changelog.Debian.gz
# I2M_PACKAGE, I2M_DATADIR and I2M_TABLES_FROM_BIN are set before the
# programs, which find their data through them.
set(I2M_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${I2M_PACKAGE}")
set(I2M_PYTHONDIR "lib/python3/dist-packages")
file(RELATIVE_PATH i2m_python_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${I2M_PYTHONDIR}")

# The scripts and the Python packages with their version, in the build tree,
# so that they run from there as they will installed. The batch driver's
# launchers find their package at PYTHON_DIR from their own folder.
set(i2m_staged "${PROJECT_BINARY_DIR}/staged")
function(i2m_stage_script source target python_dir)
  file(READ "${source}" text)
  string(REPLACE "PYTHON_DIR = \"../python\"" "PYTHON_DIR = \"${python_dir}\"" text "${text}")
  file(WRITE "${target}.new" "${text}")
  configure_file("${target}.new" "${target}" COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  file(REMOVE "${target}.new")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()
foreach(s convert-many convert-one slurm/convert-array.sbatch)
  i2m_stage_script("${PROJECT_SOURCE_DIR}/scripts/${s}" "${i2m_staged}/bin/${s}" "../python")
endforeach()
foreach(s convert-many convert-one)
  i2m_stage_script("${PROJECT_SOURCE_DIR}/scripts/${s}" "${PROJECT_BINARY_DIR}/${s}.installed"
                   "${i2m_python_from_bin}")
endforeach()

set(i2m_python_sources)
foreach(package i2m_view i2m_batch)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/python/${package}/*.py")
  foreach(f ${sources})
    get_filename_component(name "${f}" NAME)
    configure_file("${f}" "${i2m_staged}/python/${package}/${name}" COPYONLY)
  endforeach()
  configure_file(cmake/templates/_version.py.in "${i2m_staged}/python/${package}/_version.py" @ONLY)
  list(APPEND i2m_python_sources ${sources})
endforeach()
# The distribution's metadata beside the package: importlib.metadata finds
# the entry point of the xarray engine there. The version is already in
# Python's spelling (a release, then +git... as a local label).
set(i2m_dist_info "${i2m_staged}/python/i2m_view-${I2M_VERSION}.dist-info")
file(GLOB i2m_old_dist_info "${i2m_staged}/python/i2m_view-*.dist-info")
list(REMOVE_ITEM i2m_old_dist_info "${i2m_dist_info}")
if(i2m_old_dist_info)
  file(REMOVE_RECURSE ${i2m_old_dist_info})
endif()
configure_file(cmake/templates/METADATA.in "${i2m_dist_info}/METADATA" @ONLY)
configure_file(cmake/templates/entry_points.txt "${i2m_dist_info}/entry_points.txt" COPYONLY)
file(WRITE "${i2m_dist_info}/top_level.txt" "i2m_view\n")
# The staged i2m-view finds the staged package; the installed one its own.
set(I2M_PYTHON_FROM_BIN "../python")
configure_file(cmake/templates/i2m-view.in "${i2m_staged}/bin/i2m-view" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(I2M_PYTHON_FROM_BIN "${i2m_python_from_bin}")
configure_file(cmake/templates/i2m-view.in "${PROJECT_BINARY_DIR}/i2m-view.installed" @ONLY)

install(TARGETS Input2ModelData inspect_work_file RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(TARGET grib2input)
  install(TARGETS grib2input RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
foreach(s convert-many convert-one)
  install(PROGRAMS "${PROJECT_BINARY_DIR}/${s}.installed" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME ${s})
endforeach()
install(PROGRAMS "${PROJECT_BINARY_DIR}/i2m-view.installed" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME i2m-view)
install(PROGRAMS "${i2m_staged}/bin/slurm/convert-array.sbatch" DESTINATION "${I2M_DATADIR}/slurm")
install(DIRECTORY share/tables/ DESTINATION "${I2M_DATADIR}/tables" FILES_MATCHING PATTERN "*.table")
install(DIRECTORY "${i2m_staged}/python/i2m_view" "${i2m_staged}/python/i2m_batch"
        DESTINATION "${I2M_PYTHONDIR}" FILES_MATCHING PATTERN "*.py")
install(DIRECTORY "${i2m_dist_info}" DESTINATION "${I2M_PYTHONDIR}")
install(FILES README.md DESTINATION "${I2M_DOCDIR}")
install(DIRECTORY docs DESTINATION "${I2M_DOCDIR}" FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

# Man pages from each program's --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(i2m_man_dir "${PROJECT_BINARY_DIR}/man")
  set(i2m_pages)
  function(i2m_man_page name program description)
    set(page "${i2m_man_dir}/${name}.1")
    add_custom_command(OUTPUT "${page}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${i2m_man_dir}"
      COMMAND ${CMAKE_COMMAND} -E env MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
              "${HELP2MAN}" --no-info --name "${description}" --output "${page}" "${program}"
      DEPENDS ${ARGN} VERBATIM)
    set(i2m_pages ${i2m_pages} "${page}" PARENT_SCOPE)
  endfunction()
  i2m_man_page(Input2ModelData "$<TARGET_FILE:Input2ModelData>" "convert one analysis time into the model's initial data" Input2ModelData)
  i2m_man_page(inspect_work_file "$<TARGET_FILE:inspect_work_file>" "check and show a model work file" inspect_work_file)
  if(TARGET grib2input)
    i2m_man_page(grib2input "$<TARGET_FILE:grib2input>" "write an Input2ModelData case from GRIB files" grib2input)
  endif()
  i2m_man_page(convert-many "${i2m_staged}/bin/convert-many" "convert many analysis times in parallel"
               "${i2m_staged}/bin/convert-many" ${i2m_python_sources})
  i2m_man_page(convert-one "${i2m_staged}/bin/convert-one" "convert and check case folders of convert-many"
               "${i2m_staged}/bin/convert-one" ${i2m_python_sources})
  i2m_man_page(i2m-view "${i2m_staged}/bin/i2m-view" "draw maps and profiles of a model work file, export it as CF NetCDF"
               "${i2m_staged}/bin/i2m-view" ${i2m_python_sources})
  # Installed gzipped, as Debian wants them; -n keeps name and time out, so
  # that the same page gives the same bytes.
  set(i2m_compressed_pages)
  foreach(page ${i2m_pages})
    add_custom_command(OUTPUT "${page}.gz" COMMAND gzip -9 -n -k -f "${page}" DEPENDS "${page}" VERBATIM)
    list(APPEND i2m_compressed_pages "${page}.gz")
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${i2m_compressed_pages})
  install(FILES ${i2m_compressed_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "help2man not found: no man pages (apt-get install help2man)")
endif()
