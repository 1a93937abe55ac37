# Writes the source file that carries the build's version: the project
# version, then the commit and "-dirty" for uncommitted changes when the
# source is a git checkout. Run as a script (cmake -P) at every build with
# NAME, SOURCE_DIR, VERSION and OUTPUT set; the file is rewritten only when its
# text changes, so an unchanged version recompiles nothing.
set(version_text "${VERSION}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=8 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE commit_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_result EQUAL 0 AND commit)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} diff --quiet HEAD --
                    RESULT_VARIABLE dirty_result OUTPUT_QUIET ERROR_QUIET)
    set(suffix "")
    if(NOT dirty_result EQUAL 0)
      set(suffix "-dirty")
    endif()
    set(version_text "${VERSION} (git ${commit}${suffix})")
  endif()
endif()
set(content "// Generated at build time by cmake/write_build_version.cmake.\n#include \"app/build_version.h\"\n\nconst char* const ProgramName = \"${NAME}\";\nconst char* const BuildVersion = \"${version_text}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old_content)
else()
  set(old_content "")
endif()
if(NOT old_content STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
