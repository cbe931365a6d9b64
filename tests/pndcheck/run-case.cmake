# Runs pndcheck on one set and compares its output and exit status with the
# case's expected.txt, whose first line is "exit N" and the rest the output,
# and its standard error with EXPECTED_ERRORS when the case has one (empty
# otherwise). The set must be as it was.
#
#   cmake -DCHECKER=... -DSET=... -DEXPECTED=... [-DEXPECTED_ERRORS=...] [-DARGS=...]
#         [-DWORK=...] [-DADD="name;name"] [-DWINE_RUN=... -DWINE_STATE=...] -P run-case.cmake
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
# Every file of the set with its bytes' sum: the checker changes nothing in it.
function(set_state out)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${SET} ${SET}/*)
  list(SORT files)
  set(state "")
  foreach(name ${files})
    if(IS_DIRECTORY ${SET}/${name})
      string(APPEND state "${name}/\n")
    else()
      file(SHA256 ${SET}/${name} sum)
      string(APPEND state "${name} ${sum}\n")
    endif()
  endforeach()
  set(${out} "${state}" PARENT_SCOPE)
endfunction()

separate_arguments(ARGS)
set_state(before)
execute_process(COMMAND ${command} ${ARGS} ${directory}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
set_state(after)
if(NOT "${before}" STREQUAL "${after}")
  message(FATAL_ERROR "pndcheck ${ARGS} ${directory} changed the set\n"
    "--- before:\n${before}--- after:\n${after}---")
endif()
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
set(expected_errors "")
if(EXPECTED_ERRORS)
  file(READ ${EXPECTED_ERRORS} expected_errors)
endif()
string(REPLACE "\r\n" "\n" errors "${errors}")
if(NOT "${errors}" STREQUAL "${expected_errors}")
  message(FATAL_ERROR "pndcheck ${ARGS} ${directory}: standard error\n"
    "--- output:\n${errors}--- expected:\n${expected_errors}---")
endif()
