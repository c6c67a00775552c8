# Functions every deliverable uses to build its plug-in, its tests and its benchmarks.

# zazivi_plugin(<target> SLUG <Slug> SDK_VERSION <hex> SOURCES <files...>
#               [INCLUDE_DIRS <dirs...>] [LIBS <libs...>] [RES_DIR <dir>] [PLUGIN_DIR <dir>])
# Builds <target>_objs, an object library the tests link, and the shared plug-in laid out as the
# host finds it: <PLUGIN_DIR>/<Slug>/plugin.so with the deliverable's res/ beside it. PLUGIN_DIR is
# ${ZAZIVI_PLUGIN_DIR}, the folder a user runs, except for plug-ins only tests load
# (${ZAZIVI_TEST_PLUGIN_DIR}).
function(zazivi_plugin target)
  cmake_parse_arguments(P "" "SLUG;SDK_VERSION;RES_DIR;PLUGIN_DIR" "SOURCES;INCLUDE_DIRS;LIBS" ${ARGN})
  if(NOT P_SLUG)
    message(FATAL_ERROR "zazivi_plugin(${target}): SLUG is required")
  endif()
  if(NOT P_RES_DIR)
    set(P_RES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/res)
  endif()
  if(NOT P_PLUGIN_DIR)
    set(P_PLUGIN_DIR ${ZAZIVI_PLUGIN_DIR})
  endif()
  add_library(${target}_objs OBJECT ${P_SOURCES})
  target_include_directories(${target}_objs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${P_INCLUDE_DIRS})
  target_link_libraries(${target}_objs PUBLIC zazivi_host ${P_LIBS})
  # A plug-in's own functions are never replaced from outside it, so the compiler may inline them
  # across the plug-in although it is position-independent code.
  target_compile_options(${target}_objs PRIVATE -fno-semantic-interposition)
  if(P_SDK_VERSION)
    target_compile_definitions(${target}_objs PUBLIC ZAZIVI_PLUGIN_SDK_VERSION=${P_SDK_VERSION})
  endif()

  add_library(${target} SHARED)
  target_link_libraries(${target} PRIVATE ${target}_objs)
  # The library exports its entry and SDK version only; the tests reach the rest through the
  # object library.
  target_link_options(${target} PRIVATE "LINKER:--version-script=${ZAZIVI_PLUGIN_EXPORTS}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZAZIVI_PLUGIN_EXPORTS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME plugin PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${P_PLUGIN_DIR}/${P_SLUG})
  if(EXISTS ${P_RES_DIR})
    # Copied on every build, so an edited SVG reaches the plug-in folder without a relink.
    add_custom_target(${target}_res ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${P_RES_DIR} ${P_PLUGIN_DIR}/${P_SLUG}/res
      VERBATIM)
    add_dependencies(${target} ${target}_res)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZAZIVI_PLUGINS "${P_SLUG}")
  set_property(GLOBAL APPEND PROPERTY ZAZIVI_PLUGIN_FOLDERS "${P_PLUGIN_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZAZIVI_PLUGIN_TARGETS "${target}")
endfunction()

set(ZAZIVI_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/ZaziviPluginExports.map)

# One test that every plug-in library built here exports nothing but its entry and SDK version;
# added at the end of the configuration, when every deliverable has declared its plug-in.
function(zazivi_add_plugin_exports_test)
  get_property(targets GLOBAL PROPERTY ZAZIVI_PLUGIN_TARGETS)
  set(libraries "")
  foreach(target IN LISTS targets)
    list(APPEND libraries "$<TARGET_FILE:${target}>")
  endforeach()
  add_test(NAME zazivi_plugins_export_only_their_entry
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DLIBRARIES=${libraries}"
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckPluginExports.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zazivi_add_plugin_exports_test)

# Test programs that pin the bits of rendered output (digests, golden recordings), besides every
# "*_golden_tests": labelled "golden", so the optimised build that ships runs them too.
set(ZAZIVI_PINNED_OUTPUT_TESTS
  brevoqz_oscillator_tests brevoqz_korrel_tests brevoqz_effect_tests brevoqz_ensemble_tests
  brevoqz_grainfx_tests brevoqz_vco_tests copperlad_engine_tests copperlad_shapes_tests
  copperlad_filter_tests)

# zazivi_test(<name> SOURCES <files...> [LIBS <libs...>])
# A GoogleTest executable with the host's module fixture, registered with CTest (under qemu-arm
# when cross-compiling: CMake runs it through CMAKE_CROSSCOMPILING_EMULATOR). The values its tests
# pin (zazivi/testing/PinnedValue.hpp) live in tests/golden/pinned/<name>.txt beside the caller,
# named relative to the source tree so the object is the same in every checkout (and cached alike).
function(zazivi_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zazivi_testing GTest::gtest_main)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  target_compile_definitions(${name} PRIVATE ZAZIVI_PINNED_FILE="${folder}/tests/golden/pinned/${name}.txt")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT
      "ZAZIVI_PLUGIN_DIR=${ZAZIVI_PLUGIN_DIR};ZAZIVI_TEST_PLUGIN_DIR=${ZAZIVI_TEST_PLUGIN_DIR};ZAZIVI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(name MATCHES "_golden_tests$" OR name IN_LIST ZAZIVI_PINNED_OUTPUT_TESTS)
    # Added at the end of the folder, so labels the folder sets afterwards keep it.
    cmake_language(EVAL CODE
      "cmake_language(DEFER CALL set_property TEST [[${name}]] APPEND PROPERTY LABELS golden)")
  endif()
endfunction()

# A plug-in's golden test: the host's one golden test source over the plug-in's tests/GoldenCases.cpp,
# comparing with the recordings in the plug-in's tests/golden/ and running its demo patch (DEMO,
# relative to the plug-in's folder) on the plug-in TARGET as the build lays it out.
function(zazivi_golden_test name)
  cmake_parse_arguments(G "" "PLUGIN;TARGET;DEMO" "" ${ARGN})
  zazivi_test(${name}
    SOURCES ${PROJECT_SOURCE_DIR}/host/src/testing/PluginGoldenOutputTest.cpp tests/GoldenCases.cpp
    LIBS zazivi_golden)
  add_dependencies(${name} ${G_TARGET})
  target_compile_definitions(${name} PRIVATE
    ZAZIVI_GOLDEN_PLUGIN="${G_PLUGIN}"
    ZAZIVI_GOLDEN_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ZAZIVI_GOLDEN_DEMO_PATCH="${CMAKE_CURRENT_SOURCE_DIR}/${G_DEMO}")
endfunction()
