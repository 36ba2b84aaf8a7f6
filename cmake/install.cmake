# What `cmake --install` puts under the prefix, the man pages and the Debian
# package. Layout:
#   bin/                      the programs, the batch driver, i2m-view
#   lib/python3/dist-packages the Python distribution of pyproject.toml:
#                             i2m_common/, i2m_view/, i2m_batch/ and its
#                             metadata, which registers the xarray engine;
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

include(cmake/python.cmake)

install(TARGETS Input2ModelData inspect_work_file RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(TARGET grib2input)
  install(TARGETS grib2input RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
if(i2m_launchers)
  install(PROGRAMS ${i2m_launchers} DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
install(PROGRAMS "${i2m_staged}/bin/slurm/convert-array.sbatch" DESTINATION "${I2M_DATADIR}/slurm")
install(DIRECTORY share/tables/ DESTINATION "${I2M_DATADIR}/tables" FILES_MATCHING PATTERN "*.table")
foreach(package ${I2M_PYTHON_PACKAGES})
  install(DIRECTORY "${i2m_staged}/python/${package}" DESTINATION "${I2M_PYTHONDIR}" FILES_MATCHING PATTERN "*.py")
endforeach()
if(I2M_PYTHON_PACKAGES)
  install(DIRECTORY "${i2m_dist_info}" DESTINATION "${I2M_PYTHONDIR}")
endif()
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
  if(I2M_PYTHON_PACKAGES)
    i2m_man_page(convert-many "${i2m_staged}/bin/convert-many" "convert many analysis times in parallel"
                 "${i2m_staged}/bin/convert-many" ${i2m_python_sources})
    i2m_man_page(convert-one "${i2m_staged}/bin/convert-one" "convert and check case folders of convert-many"
                 "${i2m_staged}/bin/convert-one" ${i2m_python_sources})
    i2m_man_page(convert-array.sbatch "${i2m_staged}/bin/slurm/convert-array.sbatch"
                 "convert the times of a convert-many preparation as a Slurm job array"
                 "${i2m_staged}/bin/slurm/convert-array.sbatch")
    i2m_man_page(i2m-view "${i2m_staged}/bin/i2m-view"
                 "draw maps and profiles of a model work file, export it as CF NetCDF"
                 "${i2m_staged}/bin/i2m-view" ${i2m_python_sources})
  endif()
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
