# Runs pndcheck on one set and compares its output and exit status with the
# case's expected.txt, whose first line is "exit N" and the rest the output.
#
#   cmake -DCHECKER=... -DSET=... -DEXPECTED=... [-DARGS=...] [-DWORK=...]
#         [-DADD="name;name"] [-DWINE_RUN=... -DWINE_STATE=...] -P run-case.cmake
#
# With ADD the set is copied to WORK and the named files are added to the
# copy (empty): what the build makes for a set that the sources do not hold.
# With WINE_RUN the Windows checker runs under Wine and is given the set as
# a path of the Z: drive.
if(ADD)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${SET}/ DESTINATION ${WORK})
  foreach(name ${ADD})
    file(WRITE ${WORK}/${name} "")
  endforeach()
  set(SET ${WORK})
endif()
file(TO_CMAKE_PATH "${SET}" directory)
set(command ${CHECKER})
if(WINE_RUN)
  set(command ${WINE_RUN} ${WINE_STATE} ${CHECKER})
  set(directory "Z:${directory}")
endif()
separate_arguments(ARGS)
execute_process(COMMAND ${command} ${ARGS} ${directory}
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
# The Windows console writes CR LF.
string(REPLACE "\r\n" "\n" output "${output}")
file(READ ${EXPECTED} expected)
string(REGEX MATCH "^exit ([0-9]+)\n" first "${expected}")
set(expected_status ${CMAKE_MATCH_1})
string(REGEX REPLACE "^exit [0-9]+\n" "" expected "${expected}")
if(NOT "${status}" STREQUAL "${expected_status}" OR NOT "${output}" STREQUAL "${expected}")
  message(FATAL_ERROR "pndcheck ${ARGS} ${directory}\n"
    "exit status ${status}, expected ${expected_status}\n"
    "--- output:\n${output}--- expected:\n${expected}---")
endif()
