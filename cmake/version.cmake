# I2M_VERSION: the project's version, followed by `git describe` when the
# source is a git checkout, so that a build between releases names its commit.
set(I2M_VERSION "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE i2m_describe OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE i2m_git_status ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE i2m_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(i2m_git_status EQUAL 0 AND i2m_describe)
    string(APPEND I2M_VERSION "-${i2m_describe}")
    # A commit changes the index: configure again so the version follows it.
    if(EXISTS "${i2m_git_dir}/index")
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                   "${i2m_git_dir}/HEAD" "${i2m_git_dir}/index")
    endif()
  endif()
endif()
message(STATUS "Version: ${I2M_VERSION}")
