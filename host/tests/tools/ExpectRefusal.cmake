# Runs a zazivi command that must be refused: it has to end by itself with exit status 1 (STATUS,
# when given: 2 for a command line it refuses to read) and say why (on standard error, or per model on standard output for checks). A crash, an abort or a sanitizer report fails the test even though those
# end with a non-zero status too.
#   cmake -DCOMMAND="exe|args..." -DEXPECT="regex" [-DBROKEN_PLUGIN=DIR] [-DSTATUS=N] -P ExpectRefusal.cmake
if(NOT DEFINED STATUS)
  set(STATUS 1)
endif()
if(DEFINED BROKEN_PLUGIN)
  # A plug-in folder whose library is no library at all.
  file(WRITE "${BROKEN_PLUGIN}/Broken/plugin.so" "not a library\n")
endif()
string(REPLACE "|" ";" COMMAND "${COMMAND}")
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "expected exit status ${STATUS}, got \"${status}\"\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(err MATCHES "Sanitizer|terminate called|runtime error:")
  message(FATAL_ERROR "the refusal was not clean:\n${err}")
endif()
if(NOT "${err}${out}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match \"${EXPECT}\":\nstderr:\n${err}\nstdout:\n${out}")
endif()
