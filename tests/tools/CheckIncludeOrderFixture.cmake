# cmake -DCHECK=<check-include-order.cmake> -DFIXTURE=<tree> -DEXPECTED=<file> -P CheckIncludeOrderFixture.cmake
#
# Runs the include-order check on a small tree that holds one of each wrong
# include and the allowed ones beside them: the check must fail and list
# exactly the wrong ones, in order.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong includes:\n${err}")
endif()
string(REGEX MATCHALL "[^\n]*: (includes|has sources) [^\n]*" listed "${err}")
file(STRINGS ${EXPECTED} expected)
if(NOT listed STREQUAL expected)
  string(REPLACE ";" "\n" listed "${listed}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the check listed\n${listed}\ninstead of\n${expected}")
endif()
message("the check refused the tree and listed each wrong include")
