# The headless host: SDK calls plug-ins link against (added to zazivi_host), the patch runner, the
# `zazivi` command, its tests and a module check per built plug-in.

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
if(NOT TARGET PkgConfig::CAIRO)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
endif()

target_sources(zazivi_host PRIVATE
  src/sdk/AsyncThread.cpp
  src/sdk/FileDialogs.cpp
  src/sdk/Gui.cpp
  src/sdk/ModuleRegistry.cpp
  src/sdk/Patch.cpp
)

add_library(zazivi_runner STATIC
  src/runner/AllocationCounter.cpp
  src/runner/CheckStartStates.cpp
  src/runner/CheckWaivers.cpp
  src/runner/HostVolumes.cpp
  src/runner/ModuleChecker.cpp
  src/runner/ModuleSweep.cpp
  src/runner/OutputJudge.cpp
  src/runner/ProcessWatchdog.cpp
  src/runner/ModuleEntryUpdate.cpp
  src/runner/DisplayBuffer.cpp
  src/runner/FileError.cpp
  src/runner/NativeModule.cpp
  src/runner/NativeModuleWidget.cpp
  src/runner/PatchDocument.cpp
  src/runner/PatchDocumentKeys.cpp
  src/runner/PluginCatalog.cpp
  src/runner/RunningPatch.cpp
  src/runner/ScratchCard.cpp
  src/runner/StepSchedule.cpp
  src/runner/WavFile.cpp
  src/runner/core/AudioIn.cpp
  src/runner/core/AudioOut.cpp
  src/runner/core/CVSource.cpp
  src/runner/core/Clock.cpp
  src/runner/core/CoreModule.cpp
  src/runner/core/CorePlugin.cpp
)
target_include_directories(zazivi_runner PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src/runner)
target_link_libraries(zazivi_runner PUBLIC zazivi_host PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::CAIRO ${CMAKE_DL_LIBS}
  Threads::Threads)
# With the panel side, the module checks also walk the panel's context menu.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/PanelPicture.cpp)
  target_sources(zazivi_runner PRIVATE src/runner/ContextMenuModes.cpp src/runner/ThreadedCheck.cpp)
  target_include_directories(zazivi_runner PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
  target_compile_definitions(zazivi_runner PRIVATE ZAZIVI_WITH_PANELS)
endif()

add_library(zazivi_runner_hooks OBJECT tools/AllocationHooks.cpp)
target_link_libraries(zazivi_runner_hooks PRIVATE zazivi_runner)

add_executable(zazivi
  tools/zazivi.cpp
  tools/CommandLine.cpp
  tools/ToolHost.cpp
  tools/ListCommand.cpp
  tools/RunCommand.cpp
  tools/InfoCommand.cpp
  tools/CheckCommand.cpp
)
target_include_directories(zazivi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(zazivi PRIVATE zazivi_runner zazivi_runner_hooks)
target_compile_definitions(zazivi PRIVATE ZAZIVI_DEFAULT_PLUGIN_DIR="${ZAZIVI_PLUGIN_DIR}")
# Plug-ins resolve operator new and malloc to the executable's counting versions.
set_target_properties(zazivi PROPERTIES ENABLE_EXPORTS ON)
# The panel and menu verbs come with the panel side of the host.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/PanelPicture.cpp)
  target_sources(zazivi PRIVATE tools/PanelCommand.cpp)
  target_include_directories(zazivi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
  target_compile_definitions(zazivi PRIVATE ZAZIVI_WITH_PANELS)
endif()
install(TARGETS zazivi RUNTIME DESTINATION bin)

# The module checks: a CTest entry per model of every plug-in the build lays out, found when CTest
# starts (cmake/ZaziviCheckTests.cmake); deferred to the end of the configuration, when every
# deliverable has declared its plug-in. Under an emulator each run is shortened to keep the test
# time reasonable. The threaded checks (process on one thread, the panel drawn and knobs turned on
# another) join with ZAZIVI_THREADED_CHECKS, labelled "threads".
if(CMAKE_CROSSCOMPILING)
  set(ZAZIVI_CHECK_SECONDS 0.25 CACHE STRING "Length of each run of the module checks in CTest")
else()
  set(ZAZIVI_CHECK_SECONDS 1 CACHE STRING "Length of each run of the module checks in CTest")
endif()
# The knob sweep as long as a run: with many voices on two channels it is a check's dearest case.
set(ZAZIVI_CHECK_SWEEP_SECONDS ${ZAZIVI_CHECK_SECONDS} CACHE STRING
    "Length of the knob sweep of the module checks in CTest")
# The checks as a user runs them (`zazivi check PLUGIN`: the default run and sweep lengths), at the
# default seed and two more, labelled "user-checks": the Release build's stage runs them; the
# sanitizer and emulator builds keep the shorter runs above.
set(zazivi_user_checks_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT CMAKE_CROSSCOMPILING)
  set(zazivi_user_checks_default ON)
endif()
option(ZAZIVI_USER_CHECKS "Add a module check per model at its defaults, at seeds 1 to 3, labelled user-checks"
       ${zazivi_user_checks_default})
option(ZAZIVI_THREADED_CHECKS "Add a threaded module check per model, labelled threads" OFF)
set(ZAZIVI_THREADED_CHECK_SECONDS 0.25 CACHE STRING "Length of each run of the threaded module checks")
function(zazivi_add_check_tests)
  get_property(slugs GLOBAL PROPERTY ZAZIVI_PLUGINS)
  get_property(folders GLOBAL PROPERTY ZAZIVI_PLUGIN_FOLDERS)
  get_property(targets GLOBAL PROPERTY ZAZIVI_PLUGIN_TARGETS)
  set(work ${CMAKE_BINARY_DIR}/zazivi-checks)
  set(threaded_seconds "")
  if(ZAZIVI_THREADED_CHECKS)
    set(threaded_seconds ${ZAZIVI_THREADED_CHECK_SECONDS})
  endif()
  set(user_seeds "")
  if(ZAZIVI_USER_CHECKS)
    set(user_seeds "1;2;3")
  endif()
  foreach(slug folder IN ZIP_LISTS slugs folders)
    set(include_file ${work}/${slug}-tests.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(ZZ_SLUG \"${slug}\")
set(ZZ_FOLDER \"${folder}\")
set(ZZ_ZAZIVI \"$<TARGET_FILE:zazivi>\")
set(ZZ_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
set(ZZ_SECONDS ${ZAZIVI_CHECK_SECONDS})
set(ZZ_SWEEP_SECONDS ${ZAZIVI_CHECK_SWEEP_SECONDS})
set(ZZ_THREADED_SECONDS \"${threaded_seconds}\")
set(ZZ_USER_SEEDS \"${user_seeds}\")
set(ZZ_WORK \"${work}\")
set(ZZ_CMAKE \"${CMAKE_COMMAND}\")
set(ZZ_FRESH_ROOT \"${PROJECT_SOURCE_DIR}/cmake/RunInFreshHostRoot.cmake\")
include(\"${PROJECT_SOURCE_DIR}/cmake/ZaziviCheckTests.cmake\")
")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endforeach()
  # The host's own Core modules, checked like a plug-in's (their models are known without a build).
  list(GET folders 0 any_folder)
  set(kinds checks threads)
  foreach(seed IN LISTS user_seeds)
    list(APPEND kinds user-checks-${seed})
  endforeach()
  foreach(kind IN LISTS kinds)
    set(name zazivi_check_Core)
    set(options --seconds ${ZAZIVI_CHECK_SECONDS} --sweep-seconds ${ZAZIVI_CHECK_SWEEP_SECONDS})
    if(kind STREQUAL "threads")
      if(NOT threaded_seconds)
        continue()
      endif()
      set(name zazivi_threaded_check_Core)
      set(options --threaded --seconds ${threaded_seconds})
    elseif(kind MATCHES "^user-checks-(.*)$")
      set(seed ${CMAKE_MATCH_1})
      set(name zazivi_user_check_Core_seed${seed})
      set(options "")
      if(NOT seed EQUAL 1)
        set(options --seed ${seed})
      endif()
      set(kind user-checks)
    endif()
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi> check Core --plugins ${any_folder} --watchdog 20 ${options})
    list(JOIN command "|" command)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DROOTS=${work}/roots "-DCOMMAND=${command}"
             -P ${PROJECT_SOURCE_DIR}/cmake/RunInFreshHostRoot.cmake)
    set_tests_properties(${name} PROPERTIES LABELS ${kind})
  endforeach()
  # What the checks run, for builds that make only the programs of some tests.
  add_custom_target(zazivi_check_programs DEPENDS zazivi ${targets})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zazivi_add_check_tests)

zazivi_test(host_runner_tests
  SOURCES
    tests/runner/PatchDocumentTest.cpp
    tests/runner/ModuleEntryUpdateTest.cpp
    tests/runner/RunningPatchTest.cpp
    tests/runner/CoreSourcesTest.cpp
    tests/runner/SdkCallsTest.cpp
    tests/runner/ModuleCheckerTest.cpp
    tests/runner/NativeModuleTest.cpp
    tests/runner/NativePanelTest.cpp
    tests/runner/GuiTest.cpp
    tests/runner/PluginCatalogTest.cpp
    tests/runner/HostVolumesTest.cpp
    tests/runner/FileErrorTest.cpp
  LIBS zazivi_runner zazivi_runner_hooks
)
target_include_directories(host_runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner)
set_tests_properties(host_runner_tests PROPERTIES LABELS threads)
add_dependencies(host_runner_tests zazivi_testplugin zazivi_faulty_plugins)
set(ZAZIVI_FAULTY_PLUGIN_DIR ${CMAKE_BINARY_DIR}/faulty-plugins)
target_compile_definitions(host_runner_tests PRIVATE ZAZIVI_FAULTY_PLUGIN_DIR="${ZAZIVI_FAULTY_PLUGIN_DIR}")

# The command refuses what it cannot run with a clear message and exit status 1, never a crash.
# Each test has a host root of its own under ZAZIVI_TOOL_ROOTS.
set(ZAZIVI_TOOL_ROOTS ${CMAKE_BINARY_DIR}/zazivi-roots)
set(ZAZIVI_TOOL_PATCHES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/patches)
function(zazivi_refusal_test name expect)
  string(JOIN "|" command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi> ${ARGN} --root ${ZAZIVI_TOOL_ROOTS}/${name})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}" "-DEXPECT=${expect}"
    ${ZAZIVI_REFUSAL_EXTRA} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/ExpectRefusal.cmake)
endfunction()
zazivi_refusal_test(zazivi_run_refuses_missing_patch "no-such-patch.json: no such file"
  run ${CMAKE_BINARY_DIR}/no-such-patch.json)
zazivi_refusal_test(zazivi_run_refuses_malformed_patch "malformed.json:[0-9]+:[0-9]+: "
  run ${ZAZIVI_TOOL_PATCHES}/malformed.json)
zazivi_refusal_test(zazivi_run_refuses_unknown_model "modules.0. .Core/NoSuchModel.: plug-in Core has no model"
  run ${ZAZIVI_TOOL_PATCHES}/unknown-model.json)
zazivi_refusal_test(zazivi_run_refuses_cable_to_missing_port "cables.0.: module 1 .Core/Clock. has no output 9"
  run ${ZAZIVI_TOOL_PATCHES}/missing-port.json)
zazivi_refusal_test(zazivi_run_refuses_missing_wav
  "modules.0. .Core/AudioIn.: cannot read .*no-such-file.wav.: there is no such file"
  run ${ZAZIVI_TOOL_PATCHES}/missing-wav.json)
zazivi_refusal_test(zazivi_run_refuses_a_length_that_is_no_number "bad-seconds.json: .seconds. must be a number"
  run ${ZAZIVI_TOOL_PATCHES}/bad-seconds.json)
zazivi_refusal_test(zazivi_run_refuses_a_core_path_outside_the_volume
  "modules.0. .Core/AudioOut.: .path. .sdc:/../../outside.wav. leads outside the volume sdc:/"
  run ${ZAZIVI_TOOL_PATCHES}/path-outside.json)
zazivi_refusal_test(zazivi_run_refuses_a_module_id_beyond_2_to_the_53
  "modules.0. .Core/Clock.: id 9223372036854775807 is out of range"
  run ${ZAZIVI_TOOL_PATCHES}/huge-id.json)
zazivi_refusal_test(zazivi_check_refuses_unknown_plugin "no plug-in .NoSuchPlugin. is loaded"
  check NoSuchPlugin --plugins ${ZAZIVI_PLUGIN_DIR})
set(ZAZIVI_REFUSAL_EXTRA -DBROKEN_PLUGIN=${CMAKE_BINARY_DIR}/zazivi-broken-plugins)
zazivi_refusal_test(zazivi_check_reports_a_plugin_that_fails_to_load "plug-in Broken: cannot load"
  check Core/CV --seconds 0.01 --plugins ${CMAKE_BINARY_DIR}/zazivi-broken-plugins)
unset(ZAZIVI_REFUSAL_EXTRA)
# Plug-ins that fail to load are named and skipped; a model that cannot be constructed fails its
# check and is refused by a patch, while the plug-in's other model still runs.
zazivi_refusal_test(zazivi_check_names_failing_plugins_and_models
  "plug-in InitThrows: init failed: resources missing.*plug-in NoInit: .* has no init function.*plug-in WrongSdk: built for SDK version 0x02000000.*ok    ModelThrows/Fine.*FAIL  ModelThrows/Throws.*threw: the wavetable is missing"
  check ModelThrows --seconds 0.01 --plugins ${ZAZIVI_FAULTY_PLUGIN_DIR})
zazivi_refusal_test(zazivi_list_names_failing_plugins_and_lists_the_rest
  "plug-in InitThrows: init failed.*Core/Clock.*ModelThrows/Fine.*ModelThrows/Throws"
  list --plugins ${ZAZIVI_FAULTY_PLUGIN_DIR})
zazivi_refusal_test(zazivi_run_refuses_a_model_that_cannot_be_constructed
  "modules.1. .ModelThrows/Throws.: the module could not be created: the wavetable is missing"
  run ${ZAZIVI_TOOL_PATCHES}/throwing-model.json --plugins ${ZAZIVI_FAULTY_PLUGIN_DIR})

# Information lines go to the log file in the host root, warnings to the terminal; --verbose shows
# everything. A patch without an AudioOut runs but says that it writes nothing.
function(zazivi_output_test name)
  cmake_parse_arguments(O "" "EXPECT;REJECT;LOG;LOGGED;NO_FILES;USER_FILES" "ARGS;ENV" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/zazivi-root-${name})
  # ENV sets variables (NAME=value) for the command.
  set(env)
  if(O_ENV)
    set(env ${CMAKE_COMMAND} -E env ${O_ENV})
  endif()
  string(JOIN "|" command ${env} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi> ${O_ARGS} --root ${root})
  set(defines "-DCOMMAND=${command}")
  # NO_FILES names a folder of the test's host root.
  if(DEFINED O_NO_FILES)
    list(APPEND defines "-DNO_FILES=${root}/${O_NO_FILES}")
  endif()
  # USER_FILES names a folder of what a user's root holds, which the test's root starts as.
  if(DEFINED O_USER_FILES)
    list(APPEND defines "-DUSER_FILES=${O_USER_FILES}" "-DROOT=${root}")
  endif()
  foreach(key EXPECT REJECT LOGGED)
    if(DEFINED O_${key})
      list(APPEND defines "-D${key}=${O_${key}}")
    endif()
  endforeach()
  if(O_LOGGED)
    list(APPEND defines "-DLOG=${root}/log.txt")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/ExpectOutput.cmake)
endfunction()
zazivi_output_test(zazivi_logs_information_to_the_root_not_the_terminal
  ARGS list --plugins ${ZAZIVI_PLUGIN_DIR} REJECT "\\[info" LOGGED "\\[info .*\\] .*initializing")
zazivi_output_test(zazivi_verbose_shows_the_information_lines
  ARGS list --verbose --plugins ${ZAZIVI_PLUGIN_DIR} EXPECT "\\[info .*\\] .*initializing")
zazivi_output_test(zazivi_run_warns_that_a_patch_without_audio_out_writes_nothing
  ARGS run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --seconds 0.01
  EXPECT "no Core AudioOut module: the run writes no recording")
# A misspelt key is named on the terminal and in the log, with the key it most likely is.
zazivi_output_test(zazivi_run_names_misspelt_keys_on_the_terminal_and_in_the_log
  ARGS run ${ZAZIVI_TOOL_PATCHES}/misspelt.json
  EXPECT "misspelt.json: .cabels.: unknown key, did you mean .cables.\\?.*data: .bmp.: unknown key, did you mean .bpm.\\?"
  LOGGED "misspelt.json: .cabels.: unknown key, did you mean .cables.\\?.*data: .bmp.: unknown key, did you mean .bpm.\\?")
# A run stopped by SIGTERM closes its recording at the next block and writes its --save; one killed
# leaves the header as it last brought it up to date, which it does while the run goes.
foreach(signal TERM KILL)
  add_test(NAME zazivi_run_stopped_by_sig${signal}_leaves_a_playable_wav
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/interrupted-run.sh ${signal}
      ${CMAKE_BINARY_DIR}/zazivi-interrupted-${signal} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi>)
endforeach()
# A switch lists how each of its values reads; --value tells how any value reads, and what the
# panel holds in its place when it is outside the range.
zazivi_output_test(zazivi_info_lists_how_each_value_of_a_switch_reads
  ARGS info ZaziviTest/Gain --plugins ${ZAZIVI_TEST_PLUGIN_DIR}
  EXPECT "reads \"Clean\"\n +0 \"Clean\", 1 \"Clip\", 2 \"Fold\"\nInputs")
zazivi_output_test(zazivi_info_value_reads_as_the_panel_shows_it
  ARGS info ZaziviTest/Gain --value 0=0.5 --value 1=2 --value 0=3 --plugins ${ZAZIVI_TEST_PLUGIN_DIR}
  EXPECT "^0 Gain: 0.5 reads \"-6.0206 dB\"\n1 Mode: 2 reads \"Fold\"\n0 Gain: 3 reads \"6.0206 dB\" \\(held as 2, range 0 .. 2\\)\n$")
zazivi_refusal_test(zazivi_info_refuses_a_value_of_a_parameter_the_model_lacks
  "--value 5=0.5: the model has no parameter 5"
  info ZaziviTest/Gain --value 5=0.5 --plugins ${ZAZIVI_TEST_PLUGIN_DIR})
# A model's slug without its plug-in, or its last word, is named with the model it is.
zazivi_refusal_test(zazivi_info_names_the_plugin_of_a_model_slug_given_alone
  "no plug-in .BrevoQZOSCSine. is loaded, did you mean .BrevoQZRack/BrevoQZOSCSine.\\?"
  info BrevoQZOSCSine --plugins ${ZAZIVI_PLUGIN_DIR})
zazivi_refusal_test(zazivi_info_names_the_model_a_last_word_is_of
  "plug-in BrevoQZRack has no model .Sine., did you mean .BrevoQZRack/BrevoQZOSCSine.\\?"
  info BrevoQZRack/Sine --plugins ${ZAZIVI_PLUGIN_DIR})
# A misspelt model or plug-in is answered with the model's full name, as it is given.
zazivi_refusal_test(zazivi_info_names_a_misspelt_model_in_full
  "plug-in Copperlad has no model .grendl., did you mean .Copperlad/Grendl.\\?"
  info Copperlad/grendl --plugins ${ZAZIVI_PLUGIN_DIR})
zazivi_refusal_test(zazivi_info_names_the_model_of_a_misspelt_plugin_in_full
  "no plug-in .copperlad. is loaded, did you mean .Copperlad/Grendl.\\?"
  info copperlad/Grendl --plugins ${ZAZIVI_PLUGIN_DIR})
# Mistakes in where results go are named before anything runs or is drawn (a run of a day would
# time the test out), and a run that will write nothing says so.
zazivi_refusal_test(zazivi_run_refuses_a_save_into_a_missing_folder_before_it_runs
  "cannot write .*no-such-folder/saved.json.: there is no folder"
  run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --seconds 86400 --save ${CMAKE_BINARY_DIR}/no-such-folder/saved.json)
# The engine runs at whole rates only; a fraction is refused as a whole-number option refuses one.
set(ZAZIVI_REFUSAL_EXTRA -DSTATUS=2)
zazivi_refusal_test(zazivi_run_refuses_a_rate_that_is_no_whole_number "--rate needs a whole number of Hz, not .44100.5."
  run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --rate 44100.5)
unset(ZAZIVI_REFUSAL_EXTRA)
zazivi_refusal_test(zazivi_panel_refuses_a_picture_into_a_missing_folder_with_the_reason
  "cannot write .*no-such-folder/panel.png.: there is no folder"
  panel ZaziviTest/Gain --out ${CMAKE_BINARY_DIR}/no-such-folder/panel.png --plugins ${ZAZIVI_TEST_PLUGIN_DIR})
string(JOIN "|" command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi> list --plugins ${ZAZIVI_TEST_PLUGIN_DIR}
  --root ${PROJECT_SOURCE_DIR}/README.md/root)
add_test(NAME zazivi_names_the_host_root_it_cannot_use_and_the_option COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}"
  "-DEXPECT=cannot use .*README.md/root. as the host root: .*a folder on its path is a file \\(--root DIR names another\\)"
  -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/ExpectRefusal.cmake)
zazivi_output_test(zazivi_run_says_displays_of_a_patch_without_native_modules_are_not_written
  ARGS run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --seconds 0.01 --displays ${CMAKE_BINARY_DIR}/zazivi-no-displays
  EXPECT "--displays: the patch has no native module")
zazivi_output_test(zazivi_run_says_a_run_of_no_samples_writes_no_recording
  ARGS run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --seconds 0
  EXPECT "0 samples long: nothing is processed and no recording is written")
# Off a terminal the progress bar of a long run prints nothing.
zazivi_output_test(zazivi_run_prints_no_progress_bar_off_a_terminal
  ARGS run ${ZAZIVI_TOOL_PATCHES}/no-audio-out.json --seconds 6 REJECT "\\[#")
# The menu tells what each of the module's items sets: a parameter with how it then reads, or a
# key of the module's saved data.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/PanelPicture.cpp)
  zazivi_output_test(zazivi_menu_shows_what_each_item_sets
    ARGS menu BrevoQZRack/BrevoQZVCF --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT " LP K35\n.*Filter Model > Lowpass > LP K35: parameter 25 .Filter Model. = 13 \\(.LP K35.\\)")
  # The module runs a sample after the click, as on the device, so that what it derives from the
  # click then is printed too: the LFO's Type items set its shape knob, which a patch must write.
  zazivi_output_test(zazivi_menu_shows_what_the_module_sets_from_an_item_at_its_next_sample
    ARGS menu BrevoQZRack/BrevoQZLFO --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "\n  Type > Square: parameter 10 .Type. = 0.225 \\(.Square.\\); parameter 97 .Type. = 2 \\(.Square.\\)\n")
  zazivi_output_test(zazivi_menu_shows_the_data_an_item_sets
    ARGS menu Copperlad/Grendl --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "Output range > \\+-10 V: data .range. = 3\n")
  # Grendl writes its factory presets onto the card when it opens or runs: the verbs that only
  # describe a model work on a scratch card, so the user's is left as it was.
  zazivi_output_test(zazivi_info_leaves_the_card_as_it_was
    ARGS info Copperlad/Grendl --plugins ${ZAZIVI_PLUGIN_DIR} EXPECT "Parameters" NO_FILES sdc:)
  zazivi_output_test(zazivi_menu_leaves_the_card_as_it_was
    ARGS menu Copperlad/Grendl --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR} EXPECT "Output range" NO_FILES sdc:)
  zazivi_output_test(zazivi_panel_leaves_the_card_as_it_was
    ARGS panel Copperlad/Grendl --out ${CMAKE_BINARY_DIR}/zazivi-grendl-panel.png --plugins ${ZAZIVI_PLUGIN_DIR}
    NO_FILES sdc:)
  # Without the host's assets the screen font is missing: the picture is still drawn, in a stand-in
  # face, and the command says which.
  zazivi_output_test(zazivi_panel_says_which_face_stands_in_for_a_missing_font
    ENV ZAZIVI_SYSTEM_DIR=${CMAKE_BINARY_DIR}/zazivi-no-host-assets
    ARGS panel Copperlad/Grendl --out ${CMAKE_BINARY_DIR}/zazivi-grendl-stand-in.png --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "zazivi panel: the font [^\n]*/res/fonts/ShareTechMono-Regular.ttf is missing; its text is drawn in the stand-in face DejaVuSansMono.ttf")
  # The scratch card is a copy of what the user's root holds: the module lists the user's own preset
  # in the root's "FX Presets" and reads the defaults file beside it (high-precision readouts), and
  # the root is left byte for byte as it was, though Grendl writes its presets onto the copy.
  set(ZAZIVI_USER_ROOT ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/user-root)
  zazivi_output_test(zazivi_menu_lists_the_users_own_preset_and_leaves_the_root_as_it_was
    ARGS menu BrevoQZRack/BrevoQZFXChorus --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "\n  Presets > My Own Chorus: parameter 0 " USER_FILES ${ZAZIVI_USER_ROOT})
  zazivi_output_test(zazivi_info_reads_the_users_defaults_and_leaves_the_root_as_it_was
    ARGS info BrevoQZRack/BrevoQZFXChorus --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "\n +3  Feedback [^\n]* reads \"50.000000 %\"\n" USER_FILES ${ZAZIVI_USER_ROOT})
  zazivi_output_test(zazivi_panel_of_a_module_that_writes_files_leaves_the_users_root_as_it_was
    ARGS panel Copperlad/Grendl --out ${CMAKE_BINARY_DIR}/zazivi-grendl-user-panel.png --plugins ${ZAZIVI_PLUGIN_DIR}
    USER_FILES ${ZAZIVI_USER_ROOT})
endif()
# The Core modules take their settings from "data": info lists each key with what it takes.
zazivi_output_test(zazivi_info_lists_the_data_keys_of_a_core_module
  ARGS info Core/CV
  EXPECT "Data keys:\n  \"outputs\" +a list.*\n  \"outputs\\[i\\].voltage\" .*\n  \"outputs\\[i\\].steps\" .*\n  \"outputs\\[i\\].channels\" ")
# A value the module overwrites at its first sample (the LFO takes its Type switch from its shape
# knob there) is named with what it now holds; a patch that sets both as the menu says is not. The
# terminal shows the warning as the command's sentence; the log keeps where it came from.
zazivi_output_test(zazivi_run_warns_about_a_parameter_the_module_overwrites_at_its_first_sample
  ARGS run ${ZAZIVI_TOOL_PATCHES}/lfo-type-switch.json --seconds 0.01 --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "(^|\n)zazivi run: [^\n]*lfo-type-switch.json: modules.0. .BrevoQZRack/BrevoQZLFO..params.0.: parameter 97 .Type. is set to 2, but the module changed it to 0 ..Sine.. at its first sample"
  REJECT "modules.1.[^\n]*first sample|\\[warn"
  LOGGED "\\[warn RunningPatch.cpp:[0-9]+ warnAboutFirstSampleChanges\\] [^\n]*lfo-type-switch.json: modules.0.")
# A mixer un-mutes an input at its first cable unless its saved state is restored: the menu names no
# item for that, so the warning says what keeps the value.
zazivi_output_test(zazivi_run_says_a_value_taken_from_cables_stays_with_the_saved_data
  ARGS run ${ZAZIVI_TOOL_PATCHES}/mixer-mute.json --seconds 0.01 --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "modules.1. .BrevoQZRack/BrevoQZMixerSlider..params.0.: parameter 8 .Input 1 Mute. is set to 1, but the module changed it to 0 [^\n]*stays as set only when the patch restores its .data.: run with --save, then set the value in the file it wrote"
  REJECT "modules.2.[^\n]*first sample")
# A value a module's menu sets in whole steps (the LFO's Deform Type) is a plain number: it reads
# as one, and a patch's fraction of a step is kept as written; a list whose readings follow another
# parameter says so.
zazivi_output_test(zazivi_info_reads_a_value_a_menu_sets_as_a_number
  ARGS info BrevoQZRack/BrevoQZLFO --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "53  Deform Type [^\n]* reads \"0\"\n +54  ")
zazivi_output_test(zazivi_run_keeps_a_fraction_of_a_step_a_menu_sets
  ARGS run ${ZAZIVI_TOOL_PATCHES}/lfo-type-switch.json --seconds 0.01 --plugins ${ZAZIVI_PLUGIN_DIR}
  REJECT "parameter 53")
# Each step reads as the module shows it once it ran with it, with the value it then holds (the
# filter's default model has four subtypes).
zazivi_output_test(zazivi_info_says_which_parameter_a_list_of_readings_follows
  ARGS info BrevoQZRack/BrevoQZVCF --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "\n   26  Filter Subtype[^\n]*\n[^(]*4 \"6 dB\" \\(held as 0\\).*\n +\\(read with 25 .Filter Model. at its default; --value 25=V --value 26=N reads them for another\\)\n")
# Every reading comes from a module that has run with the values: the default one, and the one
# beside what a menu item sets (a preset's rate with its period).
zazivi_output_test(zazivi_info_reads_the_defaults_of_a_module_that_ran
  ARGS info BrevoQZRack/BrevoQZFXReverb --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "\n +8  High Cut [^\n]* reads \"25087.71 Hz \\(~G10\\)\"\n")
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/PanelPicture.cpp)
  zazivi_output_test(zazivi_menu_reads_what_an_item_sets_as_info_value_does
    ARGS menu BrevoQZRack/BrevoQZFXRotarySpeaker --seed 1 --plugins ${ZAZIVI_PLUGIN_DIR}
    EXPECT "Presets > Fast Drive: parameter 0 .Horn Rate. = 0.59375 \\(.5.657 Hz \\(176.777 ms\\).\\)")
endif()
# The period beside the LFO's rate follows the value asked about.
zazivi_output_test(zazivi_info_reads_the_period_of_the_rate_asked_about
  ARGS info BrevoQZRack/BrevoQZLFO --value 0=0.6 --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "^0 Rate: 0.6 reads \"6.063 Hz \\(164.938 ms\\)\"\n$")
# A display text of several lines shows on its parameter's one line.
zazivi_output_test(zazivi_info_shows_a_display_text_on_one_line
  ARGS info BrevoQZRack/BrevoQZLFO --plugins ${ZAZIVI_PLUGIN_DIR}
  EXPECT "reads \"[^\"\n]* / [^\"\n]*\"" REJECT "\n[^ A-Z]")

# Panels of every plug-in a user runs: pictures after the panel settled, and the panel check.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/PanelPicture.cpp)
  zazivi_test(host_panel_tests
    SOURCES tests/panels/PanelCatalog.cpp tests/panels/PanelSettleTest.cpp tests/panels/PanelCheckTest.cpp
      tests/panels/CaptionGapTest.cpp
      tests/panels/SvgLabels.cpp
    LIBS zazivi_runner zazivi_runner_hooks)
  # The labels of a panel's SVG art are measured by the renderer that draws them.
  find_path(ZAZIVI_TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(ZAZIVI_TINYXML_LIBRARY tinyxml REQUIRED)
  target_include_directories(host_panel_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui
    ${ZAZIVI_TINYXML_INCLUDE_DIR})
  target_link_libraries(host_panel_tests PRIVATE PkgConfig::ZAZIVI_RSVG ${ZAZIVI_TINYXML_LIBRARY})
  set_tests_properties(host_panel_tests PROPERTIES LABELS threads)
  # Built once every deliverable has declared its plug-in.
  function(zazivi_panel_tests_need_plugins)
    get_property(targets GLOBAL PROPERTY ZAZIVI_PLUGIN_TARGETS)
    list(FILTER targets EXCLUDE REGEX "^zazivi_testplugin$")
    if(targets)
      add_dependencies(host_panel_tests ${targets})
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zazivi_panel_tests_need_plugins)
endif()

# Golden-output tests of the plug-ins: digests of a module's test patch and of a demo patch, run on
# the plug-ins as the build lays them out.
add_library(zazivi_golden STATIC src/testing/GoldenOutput.cpp)
target_link_libraries(zazivi_golden PUBLIC zazivi_testing zazivi_runner)

# Two runs of every example patch with one seed write the same WAV bytes, on every target; short
# runs keep it cheap under the emulator.
string(JOIN "|" zazivi_command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zazivi>)
add_test(NAME zazivi_seeded_runs_repeat
  COMMAND ${CMAKE_COMMAND} "-DZAZIVI=${zazivi_command}" -DPLUGINS=${ZAZIVI_PLUGIN_DIR}
    -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples -DWORK=${CMAKE_BINARY_DIR}/zazivi-seeded -DSEED=7
    -DSECONDS=0.25 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/SeededRunsRepeat.cmake)
# Every example runs a moment without a warning: the demo's own patches say what they mean to play.
add_test(NAME zazivi_examples_run_without_warnings
  COMMAND ${CMAKE_COMMAND} "-DZAZIVI=${zazivi_command}" -DPLUGINS=${ZAZIVI_PLUGIN_DIR}
    -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples -DWORK=${CMAKE_BINARY_DIR}/zazivi-examples -DSECONDS=0.1
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/ExamplesRunWithoutWarnings.cmake)
