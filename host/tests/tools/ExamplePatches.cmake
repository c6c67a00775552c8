# What the example scripts share: the zazivi command as a list, and the example patches to run, the
# core patches first (other examples play what they record), into core_patches and patches.
string(REPLACE "|" ";" ZAZIVI "${ZAZIVI}")
file(GLOB core_patches RELATIVE "${EXAMPLES}" "${EXAMPLES}/core/*.json")
file(GLOB patches RELATIVE "${EXAMPLES}" "${EXAMPLES}/*.json")
list(SORT core_patches)
list(SORT patches)
if(NOT patches)
  message(FATAL_ERROR "no example patch in ${EXAMPLES}")
endif()
