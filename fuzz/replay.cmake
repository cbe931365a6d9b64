# One replay of a harness's committed corpus (cmake -P): the run must end with
# 0, print no sanitizer report (UndefinedBehaviorSanitizer goes on after its
# report, so the exit code alone does not show it) and leave no scratch
# directory behind, which shows that its exit handler ran to its end.
#
#   cmake -DHARNESS=PROGRAM -DCORPUS=DIRECTORY -DSCRATCH=DIRECTORY -P replay.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(GLOB inputs "${CORPUS}/*")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${SCRATCH} ${HARNESS} ${inputs}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(faults "")
if(NOT result EQUAL 0)
  string(APPEND faults "the harness ended with ${result}\n")
endif()
foreach(report "Sanitizer" "runtime error:")
  string(FIND "${output}" "${report}" at)
  if(NOT at EQUAL -1)
    string(APPEND faults "the output holds a sanitizer report (\"${report}\")\n")
  endif()
endforeach()
file(GLOB left "${SCRATCH}/*")
if(left)
  string(APPEND faults "left behind: ${left}\n")
endif()
if(faults)
  message(FATAL_ERROR "${output}\n${faults}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
