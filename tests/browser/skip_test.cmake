# A browser test run by a user who is not root ends at once with the status ctest reads as a skip
# (77), saying that the private pcscd needs root. As root it runs as nobody.
# -DNODE=node -DTEST_FILE=the browser test -DSOURCE_DIR=... -DBIN_DIR=...
set(command ${NODE} --test-reporter=spec ${TEST_FILE})
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  list(PREPEND command setpriv --reuid=65534 --regid=65534 --clear-groups --)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KOLVANE_SOURCE_DIR=${SOURCE_DIR} KOLVANE_BIN_DIR=${BIN_DIR}
          HOME=/tmp ${command}
  WORKING_DIRECTORY /tmp RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 77)
  message(FATAL_ERROR "exit status ${status}, not the skip's 77:\n${output}")
endif()
set(reason "private pcscd unavailable: it runs in a mount namespace of its own, which needs root")
string(FIND "${output}" "SKIPPED: ${reason}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "no reason given:\n${output}")
endif()
