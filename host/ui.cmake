# The panel side of the host: widgets, menus, the drawing API over Cairo, SVG art through librsvg,
# panel pictures and the panel test fixture. Included by host/CMakeLists.txt.

pkg_check_modules(ZAZIVI_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2)
pkg_check_modules(ZAZIVI_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)

file(GLOB_RECURSE ZAZIVI_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/*.cpp)
list(FILTER ZAZIVI_UI_SOURCES EXCLUDE REGEX ".*/src/ui/testing/.*")
target_sources(zazivi_host PRIVATE ${ZAZIVI_UI_SOURCES})
target_include_directories(zazivi_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
target_link_libraries(zazivi_host PUBLIC PkgConfig::ZAZIVI_CAIRO PRIVATE PkgConfig::ZAZIVI_RSVG)

# Panel tests: click, drag and read the pixels a widget drew.
file(GLOB ZAZIVI_UI_TESTING_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/testing/*.cpp)
if(ZAZIVI_UI_TESTING_SOURCES)
  target_sources(zazivi_testing PRIVATE ${ZAZIVI_UI_TESTING_SOURCES})
  target_include_directories(zazivi_testing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
endif()

file(GLOB ZAZIVI_UI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/*.cpp)
if(ZAZIVI_UI_TESTS)
  zazivi_test(host_ui_tests SOURCES ${ZAZIVI_UI_TESTS})
  target_include_directories(host_ui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
  target_compile_definitions(host_ui_tests PRIVATE
    ZAZIVI_UI_TEST_RES="${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/res")
endif()
