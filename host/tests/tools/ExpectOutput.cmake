# Runs a zazivi command that must succeed and checks what it printed and what it logged.
#   cmake -DCOMMAND="exe|args..." [-DEXPECT=regex] [-DREJECT=regex] [-DLOG=file -DLOGGED=regex]
#         -P ExpectOutput.cmake
# EXPECT must match the terminal output (standard output and error), REJECT must not, and LOGGED
# must match the log file LOG, which the command writes anew.
string(REPLACE "|" ";" COMMAND "${COMMAND}")
if(DEFINED LOG)
  file(REMOVE "${LOG}")
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "expected exit status 0, got \"${status}\"\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT AND NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match \"${EXPECT}\":\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED REJECT AND "${out}${err}" MATCHES "${REJECT}")
  message(FATAL_ERROR "the output matches \"${REJECT}\":\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED LOG)
  file(READ "${LOG}" logged)
  if(NOT logged MATCHES "${LOGGED}")
    message(FATAL_ERROR "the log ${LOG} does not match \"${LOGGED}\":\n${logged}")
  endif()
endif()
