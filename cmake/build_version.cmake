# The build's version: the project version, then " (git COMMIT)" when the
# source is a git checkout, with "-dirty" after the commit when it has
# uncommitted changes. Used at every build (write_build_version.cmake) and
# at configure time for the Debian package's version.
#
# dorvex_version(SOURCE_DIR VERSION TEXT_VAR COMMIT_VAR DIRTY_VAR)
function(dorvex_version source_dir version text_var commit_var dirty_var)
  set(text "${version}")
  set(commit "")
  set(dirty FALSE)
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    # Only a checkout of this source counts, not another repository that
    # happens to hold an unpacked copy of it.
    execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE top_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(own_checkout FALSE)
    if(top_result EQUAL 0 AND top)
      file(REAL_PATH "${top}" top_real)
      file(REAL_PATH "${source_dir}" source_real)
      if(top_real STREQUAL source_real)
        set(own_checkout TRUE)
      endif()
    endif()
    execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --short=8 HEAD
                    OUTPUT_VARIABLE found RESULT_VARIABLE found_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(own_checkout AND found_result EQUAL 0 AND found)
      set(commit "${found}")
      execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} diff --quiet HEAD --
                      RESULT_VARIABLE dirty_result OUTPUT_QUIET ERROR_QUIET)
      set(suffix "")
      if(NOT dirty_result EQUAL 0)
        set(dirty TRUE)
        set(suffix "-dirty")
      endif()
      set(text "${version} (git ${commit}${suffix})")
    endif()
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
  set(${commit_var} "${commit}" PARENT_SCOPE)
  set(${dirty_var} ${dirty} PARENT_SCOPE)
endfunction()
