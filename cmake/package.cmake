# cpack -G DEB: the installed tree under /usr, as a package that upgrades the
# one before it. Its upstream version is the programs' own (version.cmake),
# its Debian revision 1: with a revision the package is not a native one, so
# its changelog is changelog.Debian.gz. The maintainer and the homepage are
# cache variables.
# The changelog and the copyright file that Debian wants in every package's
# documentation folder are installed by `cmake --install` too.

# The one who builds the package maintains it unless told otherwise: the
# checkout's git identity, else a placeholder the configure step names.
if(GIT_FOUND)
  i2m_git(i2m_git_name config user.name)
  i2m_git(i2m_git_email config user.email)
  i2m_git(i2m_origin remote get-url origin)
endif()
if(i2m_git_name AND i2m_git_email)
  set(i2m_maintainer_default "${i2m_git_name} <${i2m_git_email}>")
else()
  set(i2m_maintainer_default "Input2ModelData packager <packager@input2modeldata.invalid>")
endif()
set(I2M_PACKAGE_MAINTAINER "${i2m_maintainer_default}" CACHE STRING
    "The Debian package's maintainer, as Name <address>")
if(NOT I2M_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "I2M_PACKAGE_MAINTAINER is not Name <address>: ${I2M_PACKAGE_MAINTAINER}")
endif()
if(I2M_PACKAGE_MAINTAINER MATCHES "\\.invalid>$")
  message(STATUS "The package's maintainer is a placeholder: -DI2M_PACKAGE_MAINTAINER='Name <address>'")
endif()

# The homepage defaults to the web address of the checkout's origin, without
# any credentials the remote's address holds; without one the field is left out.
set(i2m_homepage_default "")
if(i2m_origin MATCHES "^https?://([^@/]*@)?([^ ]+)$")
  set(i2m_homepage_default "https://${CMAKE_MATCH_2}")
elseif(i2m_origin MATCHES "^[^@/ ]+@([^:/ ]+):([^ ]+)$")
  set(i2m_homepage_default "https://${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
endif()
string(REGEX REPLACE "\\.git/?$" "" i2m_homepage_default "${i2m_homepage_default}")
set(I2M_PACKAGE_HOMEPAGE "${i2m_homepage_default}" CACHE STRING "The Debian package's homepage (empty: none)")

# The copyright file in the machine-readable format, from LICENSE, with the
# years of the history, which the licence's own notice leaves out.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" i2m_license)
if(NOT i2m_license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(I2M_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" i2m_license_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " I2M_LICENSE_TEXT " ${i2m_license_text}")
if(i2m_head)
  i2m_git(i2m_first_years log --max-parents=0 --format=%cd --date=format:%Y HEAD)
  i2m_git(i2m_last_year log -1 --format=%cd --date=format:%Y HEAD)
  string(REPLACE "\n" ";" i2m_first_years "${i2m_first_years}")
  list(SORT i2m_first_years)
  list(GET i2m_first_years 0 i2m_first_year)
  if(i2m_first_year STREQUAL i2m_last_year)
    set(I2M_COPYRIGHT_HOLDER "${i2m_last_year} ${I2M_COPYRIGHT_HOLDER}")
  else()
    set(I2M_COPYRIGHT_HOLDER "${i2m_first_year}-${i2m_last_year} ${I2M_COPYRIGHT_HOLDER}")
  endif()
endif()
if(I2M_PACKAGE_HOMEPAGE)
  set(I2M_COPYRIGHT_SOURCE "Source: ${I2M_PACKAGE_HOMEPAGE}\n")
endif()
configure_file(cmake/templates/copyright.in "${PROJECT_BINARY_DIR}/package/copyright" @ONLY)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/LICENSE")

# One changelog entry, for this build, dated by its commit.
set(I2M_DEB_VERSION "${I2M_VERSION}-1")
if(i2m_head)
  i2m_git(I2M_CHANGELOG_DATE log -1 --format=%cD HEAD)
  if(I2M_VERSION STREQUAL PROJECT_VERSION)
    set(I2M_CHANGELOG_ENTRY "Release ${PROJECT_VERSION}, commit ${i2m_commit}.")
  elseif(i2m_changes)
    set(I2M_CHANGELOG_ENTRY "Build of commit ${i2m_commit} with changes not committed.")
  else()
    set(I2M_CHANGELOG_ENTRY "Build of commit ${i2m_commit}.")
  endif()
else()
  string(TIMESTAMP I2M_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(I2M_CHANGELOG_ENTRY "Build of a source tree of ${PROJECT_VERSION} outside git.")
endif()
configure_file(cmake/templates/changelog.Debian.in "${PROJECT_BINARY_DIR}/package/changelog.Debian" @ONLY)
execute_process(COMMAND gzip -9 -n -k -f "${PROJECT_BINARY_DIR}/package/changelog.Debian"
                RESULT_VARIABLE i2m_gzip_status)
if(NOT i2m_gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed")
endif()
install(FILES "${PROJECT_BINARY_DIR}/package/copyright" "${PROJECT_BINARY_DIR}/package/changelog.Debian.gz"
        DESTINATION "${I2M_DOCDIR}")

set(CPACK_PACKAGE_NAME "${I2M_PACKAGE}")
set(CPACK_PACKAGE_VERSION "${I2M_VERSION}")
# cpack reads CPackConfig.cmake before it builds the tree, and that build
# configures again when a commit came since: the package takes its version
# (its file's name, its Version) from the configure that built its programs,
# written beside them, just before it is made.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/package/version.cmake"
     CONTENT "set(CPACK_PACKAGE_VERSION \"@I2M_VERSION@\")\n" @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/package/version.cmake")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Initial data for a regional atmospheric model from pressure-level fields")
set(CPACK_PACKAGE_DESCRIPTION [[
Input2ModelData converts the meteorological fields of one analysis or
forecast time on pressure levels into the work file and grid description
file that a regional atmospheric model starts from, after checking and
repairing them and deriving specific humidity.

grib2input writes its input from GRIB files of NCEP GFS, ECMWF IFS or ERA5;
inspect_work_file checks a work file; i2m-view draws its maps and profiles;
convert-many converts many times at once with GNU parallel or a Slurm job
array.]])
set(CPACK_PACKAGE_CONTACT "${I2M_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${I2M_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# dpkg-shlibdeps finds the libraries (libc, libstdc++, ecCodes); the scripts'
# needs are listed by hand: the viewer's maps read GSHHG's coasts with netCDF4.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3, python3-numpy, python3-xarray, python3-matplotlib, python3-netcdf4, gmt-gshhg-low, libeccodes-tools")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "parallel")
set(CPACK_GENERATOR DEB)
include(CPack)
