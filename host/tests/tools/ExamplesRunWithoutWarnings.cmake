# Every example patch runs for a moment without a line on standard error: a user who tries the demo
# takes any warning about its own patches for a fault. The patches run in a copy of the examples
# folder with a host root of its own, the core patches first (other examples play what they record).
#   cmake -DZAZIVI="[emulator|...|]zazivi" -DPLUGINS=DIR -DEXAMPLES=DIR -DWORK=DIR -DSECONDS=S
#         -P ExamplesRunWithoutWarnings.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ExamplePatches.cmake")
string(RANDOM LENGTH 12 tag)
set(folder "${WORK}/examples-${tag}")

file(MAKE_DIRECTORY "${folder}")
file(COPY "${EXAMPLES}/" DESTINATION "${folder}")
set(warned "")
foreach(patch IN LISTS core_patches patches)
  execute_process(
    COMMAND ${ZAZIVI} run "${folder}/${patch}" --seconds ${SECONDS} --plugins "${PLUGINS}" --root "${folder}/root"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
    string(APPEND warned "${patch} (exit status ${status}):\n${err}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${folder}")
if(warned)
  message(FATAL_ERROR "examples that do not run cleanly:\n${warned}")
endif()
list(LENGTH core_patches core_count)
list(LENGTH patches count)
message(STATUS "${count} example patches and ${core_count} core patches run without a warning")
