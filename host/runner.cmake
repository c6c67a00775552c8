# The headless host: SDK calls plug-ins link against (added to zazivi_host), the patch runner, the
# `zazivi` command, its tests and a module check per built plug-in.

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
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
  src/runner/CheckWaivers.cpp
  src/runner/HostVolumes.cpp
  src/runner/ModuleChecker.cpp
  src/runner/ModuleHarness.cpp
  src/runner/DisplayBuffer.cpp
  src/runner/NativeModule.cpp
  src/runner/PatchDocument.cpp
  src/runner/PluginCatalog.cpp
  src/runner/RunningPatch.cpp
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
target_link_libraries(zazivi_runner PUBLIC zazivi_host PkgConfig::SNDFILE PkgConfig::CAIRO ${CMAKE_DL_LIBS}
  Threads::Threads)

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

# A check per plug-in that the build lays out; deferred to the end of the configuration, when every
# deliverable has declared its plug-in. Under an emulator each run is shortened to keep the test
# time reasonable.
if(CMAKE_CROSSCOMPILING)
  set(ZAZIVI_CHECK_SECONDS 0.25 CACHE STRING "Length of each run of the module checks in CTest")
else()
  set(ZAZIVI_CHECK_SECONDS 1 CACHE STRING "Length of each run of the module checks in CTest")
endif()
function(zazivi_add_check_tests)
  get_property(slugs GLOBAL PROPERTY ZAZIVI_PLUGINS)
  foreach(slug IN LISTS slugs)
    add_test(NAME zazivi_check_${slug}
      COMMAND zazivi check ${slug} --seconds ${ZAZIVI_CHECK_SECONDS} --plugins ${ZAZIVI_PLUGIN_DIR}
        --root ${CMAKE_BINARY_DIR}/zazivi-root)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zazivi_add_check_tests)

zazivi_test(host_runner_tests
  SOURCES
    tests/runner/PatchDocumentTest.cpp
    tests/runner/RunningPatchTest.cpp
    tests/runner/CoreSourcesTest.cpp
    tests/runner/SdkCallsTest.cpp
    tests/runner/ModuleCheckerTest.cpp
    tests/runner/NativeModuleTest.cpp
    tests/runner/PluginCatalogTest.cpp
    tests/runner/HostVolumesTest.cpp
  LIBS zazivi_runner zazivi_runner_hooks
)
target_include_directories(host_runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/runner)
add_dependencies(host_runner_tests zazivi_testplugin)

# The command refuses what it cannot run with a non-zero exit, never a crash.
add_test(NAME zazivi_run_refuses_missing_patch COMMAND zazivi run ${CMAKE_BINARY_DIR}/no-such-patch.json
  --root ${CMAKE_BINARY_DIR}/zazivi-root)
add_test(NAME zazivi_check_refuses_unknown_plugin COMMAND zazivi check NoSuchPlugin
  --plugins ${ZAZIVI_PLUGIN_DIR} --root ${CMAKE_BINARY_DIR}/zazivi-root)
set_tests_properties(zazivi_run_refuses_missing_patch zazivi_check_refuses_unknown_plugin PROPERTIES WILL_FAIL TRUE)
