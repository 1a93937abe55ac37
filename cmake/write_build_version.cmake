# Writes the source file that carries the build's name and version (see
# build_version.cmake). Run as a script (cmake -P) at every build with NAME,
# SOURCE_DIR, VERSION and OUTPUT set; the file is rewritten only when its
# text changes, so an unchanged version recompiles nothing.
include(${CMAKE_CURRENT_LIST_DIR}/build_version.cmake)
dorvex_version(${SOURCE_DIR} ${VERSION} version_text commit dirty)
set(content "// Generated at build time by cmake/write_build_version.cmake.\n#include \"app/build_version.h\"\n\nconst char* const ProgramName = \"${NAME}\";\nconst char* const BuildVersion = \"${version_text}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old_content)
else()
  set(old_content "")
endif()
if(NOT old_content STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
