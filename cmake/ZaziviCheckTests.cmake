# CTest entries for the module checks, one per model, found when CTest starts (the way GoogleTest's
# discovery works): the models of a plug-in are known only once it is built. A CTest include file,
# written at configure time per plug-in, sets the variables below and includes this script, which
# lists the plug-in's models with `zazivi list` (under the emulator when cross-compiling), keeps the
# listing until zazivi or a plug-in is rebuilt, and adds
#   zazivi_check_<Plugin>_<Model>            label "checks"
#   zazivi_threaded_check_<Plugin>_<Model>   label "threads" (when ZZ_THREADED_SECONDS is set)
#   zazivi_user_check_<Plugin>_<Model>_seed<N> label "user-checks": the check at its own defaults, as a
#                                            user runs it, for each seed of ZZ_USER_SEEDS (1 is the
#                                            default, given no --seed)
# Before the plug-in is built, one entry per plug-in stands in for its models.
#
# Variables: ZZ_SLUG, ZZ_FOLDER (the plug-in folder), ZZ_ZAZIVI, ZZ_EMULATOR (may be empty),
# ZZ_SECONDS, ZZ_SWEEP_SECONDS, ZZ_THREADED_SECONDS (may be empty), ZZ_USER_SEEDS (may be empty), ZZ_WORK (a folder of the build tree), ZZ_CMAKE,
# ZZ_FRESH_ROOT (the script that runs a command in a host root of its own).

# The listing of a plug-in folder serves every plug-in in it; it is made again when zazivi or a
# plug-in of the folder is newer.
string(MD5 zz_folder_key "${ZZ_FOLDER}")
set(zz_list "${ZZ_WORK}/models-${zz_folder_key}.txt")
set(zz_plugin "${ZZ_FOLDER}/${ZZ_SLUG}/plugin.so")
set(zz_models "")
if(EXISTS "${ZZ_ZAZIVI}" AND EXISTS "${zz_plugin}")
  set(zz_stale FALSE)
  if(NOT EXISTS "${zz_list}" OR "${ZZ_ZAZIVI}" IS_NEWER_THAN "${zz_list}")
    set(zz_stale TRUE)
  endif()
  file(GLOB zz_libraries "${ZZ_FOLDER}/*/plugin.so")
  foreach(zz_library IN LISTS zz_libraries)
    if("${zz_library}" IS_NEWER_THAN "${zz_list}")
      set(zz_stale TRUE)
    endif()
  endforeach()
  if(zz_stale)
    execute_process(
      COMMAND ${ZZ_EMULATOR} "${ZZ_ZAZIVI}" list --plugins "${ZZ_FOLDER}" --root "${ZZ_WORK}/list-root"
      OUTPUT_VARIABLE zz_listing ERROR_QUIET)
    # Written aside and renamed, so a CTest starting beside this one reads a whole list or none.
    string(RANDOM LENGTH 8 zz_tag)
    file(WRITE "${zz_list}.${zz_tag}" "${zz_listing}")
    file(RENAME "${zz_list}.${zz_tag}" "${zz_list}")
  else()
    file(READ "${zz_list}" zz_listing)
  endif()
  string(REGEX MATCHALL "(^|\n)${ZZ_SLUG}/[^\n]+" zz_lines "${zz_listing}")
  foreach(zz_line IN LISTS zz_lines)
    string(REGEX REPLACE "^\n?${ZZ_SLUG}/" "" zz_model "${zz_line}")
    list(APPEND zz_models "${zz_model}")
  endforeach()
endif()

# One entry: the check in a fresh host root of its own, removed afterwards.
# The watchdog is there to catch a hang; a menu choice may do the panel's file work (a wavetable
# load, say), which an emulator on a loaded machine can stretch past the command's default of 2 s.
macro(zz_add_check name selection label)
  set(zz_command ${ZZ_EMULATOR} "${ZZ_ZAZIVI}" check "${selection}" --plugins "${ZZ_FOLDER}" --watchdog 20 ${ARGN})
  list(JOIN zz_command "|" zz_command)
  add_test(${name} "${ZZ_CMAKE}" "-DROOTS=${ZZ_WORK}/roots" "-DCOMMAND=${zz_command}" -P "${ZZ_FRESH_ROOT}")
  set_tests_properties(${name} PROPERTIES LABELS "${label}")
endmacro()

# The check at its defaults for each seed of ZZ_USER_SEEDS.
macro(zz_add_user_checks name selection)
  foreach(zz_seed IN LISTS ZZ_USER_SEEDS)
    set(zz_seed_option "")
    if(NOT zz_seed EQUAL 1)
      set(zz_seed_option --seed ${zz_seed})
    endif()
    zz_add_check(${name}_seed${zz_seed} "${selection}" user-checks ${zz_seed_option})
  endforeach()
endmacro()

if(zz_models)
  foreach(zz_model IN LISTS zz_models)
    zz_add_check(zazivi_check_${ZZ_SLUG}_${zz_model} "${ZZ_SLUG}/${zz_model}" checks --seconds ${ZZ_SECONDS}
      --sweep-seconds ${ZZ_SWEEP_SECONDS})
    if(ZZ_THREADED_SECONDS)
      zz_add_check(zazivi_threaded_check_${ZZ_SLUG}_${zz_model} "${ZZ_SLUG}/${zz_model}" threads
        --threaded --seconds ${ZZ_THREADED_SECONDS})
    endif()
    zz_add_user_checks(zazivi_user_check_${ZZ_SLUG}_${zz_model} "${ZZ_SLUG}/${zz_model}")
  endforeach()
else()
  # Not built yet, or its models could not be listed: the check of the whole plug-in says why.
  zz_add_check(zazivi_check_${ZZ_SLUG} "${ZZ_SLUG}" checks --seconds ${ZZ_SECONDS} --sweep-seconds ${ZZ_SWEEP_SECONDS})
  if(ZZ_THREADED_SECONDS)
    zz_add_check(zazivi_threaded_check_${ZZ_SLUG} "${ZZ_SLUG}" threads --threaded --seconds ${ZZ_THREADED_SECONDS})
  endif()
  zz_add_user_checks(zazivi_user_check_${ZZ_SLUG} "${ZZ_SLUG}")
endif()
