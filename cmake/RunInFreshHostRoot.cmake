# Runs a zazivi command in a host root of its own, so tests running at the same time (or the same
# test in two CTest runs) never share volumes or files; the root is removed afterwards. Exits with
# the command's status. The command comes in one variable, its words joined by "|", because cmake
# would take words such as the emulator's -L as its own options.
#   cmake -DROOTS=DIR -DCOMMAND="exe|args..." -P RunInFreshHostRoot.cmake   (--root is appended)
if(NOT COMMAND)
  message(FATAL_ERROR "usage: cmake -DROOTS=DIR -DCOMMAND=\"exe|args...\" -P RunInFreshHostRoot.cmake")
endif()
string(REPLACE "|" ";" command "${COMMAND}")

string(RANDOM LENGTH 12 tag)
set(root "${ROOTS}/root-${tag}")
file(MAKE_DIRECTORY "${root}")
execute_process(COMMAND ${command} --root "${root}" RESULT_VARIABLE status)
file(REMOVE_RECURSE "${root}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}")
endif()
