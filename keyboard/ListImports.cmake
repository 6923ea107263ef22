# cmake -DNM=<nm> -DLIBRARY=<lib.so> -DOUTPUT=<file.ld> -P ListImports.cmake
#
# Writes a linker script that names every undefined, unversioned symbol of the
# library as EXTERN, so a program linked with it carries their definitions.
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "/* Generated from ${LIBRARY}; do not edit. */\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *U ([^@ ]+)$")
    string(APPEND script "EXTERN(${CMAKE_MATCH_1})\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp "${script}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
