# Two runs of every example patch with one seed write the same WAV bytes. Each pass runs in a copy
# of the examples folder with a host root of its own, the core patches first (other examples play
# what they record), then the WAV files of the two passes are compared.
#   cmake -DZAZIVI="[emulator|...|]zazivi" -DPLUGINS=DIR -DEXAMPLES=DIR -DWORK=DIR -DSEED=N
#         -DSECONDS=S -P SeededRunsRepeat.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ExamplePatches.cmake")
string(RANDOM LENGTH 12 tag)
set(work "${WORK}/seeded-${tag}")

foreach(pass first second)
  set(folder "${work}/${pass}")
  file(MAKE_DIRECTORY "${folder}")
  file(COPY "${EXAMPLES}/" DESTINATION "${folder}")
  foreach(patch IN LISTS core_patches patches)
    execute_process(
      COMMAND ${ZAZIVI} run "${folder}/${patch}" --seconds ${SECONDS} --seed ${SEED} --plugins "${PLUGINS}"
        --root "${folder}/root"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "${pass} run of ${patch} ended with \"${status}\":\n${err}")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE recordings RELATIVE "${work}/first" "${work}/first/*.wav")
list(LENGTH recordings count)
list(LENGTH patches patch_count)
if(count LESS patch_count)
  message(FATAL_ERROR "only ${count} recordings from ${patch_count} example patches")
endif()
set(differing "")
foreach(recording IN LISTS recordings)
  if(NOT EXISTS "${work}/second/${recording}")
    list(APPEND differing "${recording} (missing in the second pass)")
    continue()
  endif()
  file(SHA256 "${work}/first/${recording}" first)
  file(SHA256 "${work}/second/${recording}" second)
  if(NOT first STREQUAL second)
    list(APPEND differing "${recording}")
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")
if(differing)
  list(JOIN differing "\n  " lines)
  message(FATAL_ERROR "seeded runs wrote different bytes:\n  ${lines}")
endif()
message(STATUS "${count} recordings of ${patch_count} example patches and their core patches repeat")
