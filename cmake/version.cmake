# I2M_VERSION, which every program prints and the Debian package carries: the
# project's version alone for a clean checkout of its tag v<version> or a
# source tree without git; otherwise <version>+git<N>.<commit>, N counting the
# commits in the history, so that a build of a later commit sorts after an
# earlier one and after the release (as dpkg --compare-versions orders them),
# and .dirty after it for a tree with changes not committed.
set(I2M_VERSION "${PROJECT_VERSION}")
find_package(Git QUIET)
# i2m_git(VAR ARGS...): git's output in the source tree, empty where it fails;
# package.cmake asks it too.
function(i2m_git out)
  execute_process(COMMAND "${GIT_EXECUTABLE}" ${ARGN} WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
if(GIT_FOUND)
  i2m_git(i2m_head rev-parse -q --verify HEAD)
endif()
if(i2m_head)
  i2m_git(i2m_commit rev-parse --short HEAD)
  i2m_git(i2m_count rev-list --count HEAD)
  i2m_git(i2m_changes status --porcelain --untracked-files=no)
  i2m_git(i2m_tag_commit rev-parse -q --verify "refs/tags/v${PROJECT_VERSION}^{commit}")
  if(NOT i2m_tag_commit STREQUAL i2m_head OR i2m_changes)
    string(APPEND I2M_VERSION "+git${i2m_count}.${i2m_commit}")
    if(i2m_changes)
      string(APPEND I2M_VERSION ".dirty")
    endif()
  endif()
  i2m_git(i2m_shallow rev-parse --is-shallow-repository)
  if(i2m_shallow STREQUAL "true")
    message(WARNING "A shallow clone counts too few commits for the version to sort after earlier "
                    "builds: git fetch --unshallow")
  endif()
  # Configure again whenever the version may change, so that it follows the
  # checkout: HEAD moves (HEAD for a checkout, the branch's ref or the folder
  # that holds it for a commit, packed-refs), the index changes or a tracked
  # file is edited. A commit that stages nothing touches only the ref.
  i2m_git(i2m_git_files rev-parse --path-format=absolute --git-path HEAD --git-path index
          --git-path packed-refs)
  i2m_git(i2m_branch symbolic-ref -q HEAD)
  if(i2m_branch)
    i2m_git(i2m_ref rev-parse --path-format=absolute --git-path "${i2m_branch}")
    get_filename_component(i2m_ref_dir "${i2m_ref}" DIRECTORY)
    string(APPEND i2m_git_files "\n${i2m_ref}\n${i2m_ref_dir}")
  endif()
  i2m_git(i2m_tracked ls-files)
  string(REPLACE "\n" ";" i2m_git_files "${i2m_git_files}")
  string(REPLACE "\n" ";" i2m_tracked "${i2m_tracked}")
  list(TRANSFORM i2m_tracked PREPEND "${PROJECT_SOURCE_DIR}/")
  foreach(f IN LISTS i2m_git_files i2m_tracked)
    if(EXISTS "${f}")
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${f}")
    endif()
  endforeach()
endif()
message(STATUS "Version: ${I2M_VERSION}")
