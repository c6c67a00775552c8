# Engine storage, data files and modulation sources (included by brevoqz_rack/CMakeLists.txt, which
# defines the static library brevoqz_engine).

set(BREVO_COMMON_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(BREVO_RACK_DIR ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
if(NOT DEFINED BREVOQZ_SLUG)
  set(BREVOQZ_SLUG BrevoQZRack)
endif()

# The data folder: hand-written files from res/brevo-data plus the wavetables and the window table
# rendered by our script, laid out in the build tree and beside the plug-in ("build/brevo-data"),
# and the index of its files compiled into the engine.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BREVO_DATA_SOURCE ${BREVO_RACK_DIR}/res/brevo-data)
set(BREVO_DATA_BUILD ${CMAKE_CURRENT_BINARY_DIR}/brevo-data)
set(BREVO_DATA_STAMP ${CMAKE_CURRENT_BINARY_DIR}/brevo-data.stamp)
set(BREVO_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/brevo-generated)
file(GLOB_RECURSE BREVO_DATA_FILES CONFIGURE_DEPENDS ${BREVO_DATA_SOURCE}/*)
add_custom_command(
  OUTPUT ${BREVO_DATA_STAMP}
  COMMAND Python3::Interpreter ${BREVO_RACK_DIR}/tools/make_brevo_data.py ${BREVO_DATA_SOURCE} ${BREVO_DATA_BUILD}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${ZAZIVI_PLUGIN_DIR}/${BREVOQZ_SLUG}/build/brevo-data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${BREVO_DATA_BUILD} ${ZAZIVI_PLUGIN_DIR}/${BREVOQZ_SLUG}/build/brevo-data
  COMMAND ${CMAKE_COMMAND} -E touch ${BREVO_DATA_STAMP}
  DEPENDS ${BREVO_RACK_DIR}/tools/make_brevo_data.py ${BREVO_DATA_FILES}
  COMMENT "Laying out the engine data folder"
  VERBATIM)
add_custom_command(
  OUTPUT ${BREVO_GENERATED_DIR}/BrevoDataIndexEntries.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BREVO_GENERATED_DIR}
  COMMAND Python3::Interpreter ${BREVO_RACK_DIR}/tools/make_data_index.py ${BREVO_DATA_BUILD}
          ${BREVO_GENERATED_DIR}/BrevoDataIndexEntries.inc
  DEPENDS ${BREVO_DATA_STAMP} ${BREVO_RACK_DIR}/tools/make_data_index.py
  COMMENT "Indexing the engine data folder"
  VERBATIM)
add_custom_target(brevoqz_data DEPENDS ${BREVO_GENERATED_DIR}/BrevoDataIndexEntries.inc)

find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)

target_sources(brevoqz_engine PRIVATE
  ${BREVO_COMMON_DIR}/BrevoDataIndex.cpp
  ${BREVO_COMMON_DIR}/BrevoStorage.cpp
  ${BREVO_COMMON_DIR}/BrevoStorageTables.cpp
  ${BREVO_COMMON_DIR}/BrevoStorageWavetables.cpp
  ${BREVO_COMMON_DIR}/Filesystem.cpp
  ${BREVO_COMMON_DIR}/FormulaModulationHelper.cpp
  ${BREVO_COMMON_DIR}/FxUserPreset.cpp
  ${BREVO_COMMON_DIR}/LFOModulationSource.cpp
  ${BREVO_COMMON_DIR}/MSEGModulationHelper.cpp
  ${BREVO_COMMON_DIR}/Tunings.cpp
  ${BREVO_COMMON_DIR}/UserDefaults.cpp
  ${BREVO_COMMON_DIR}/WavWavetableReader.cpp
  ${BREVO_COMMON_DIR}/Wavetable.cpp
  ${BREVO_RACK_DIR}/libs/dsp/filters/SincTable.cpp
  ${BREVO_RACK_DIR}/libs/dsp/waveshapers/WaveshaperTables.cpp
  ${BREVO_GENERATED_DIR}/BrevoDataIndexEntries.inc
)
add_dependencies(brevoqz_engine brevoqz_data)
target_include_directories(brevoqz_engine PUBLIC ${BREVO_COMMON_DIR} ${BREVO_RACK_DIR}/libs/dsp ${TINYXML_INCLUDE_DIR})
target_include_directories(brevoqz_engine PRIVATE ${BREVO_GENERATED_DIR})
target_link_libraries(brevoqz_engine PUBLIC ${TINYXML_LIBRARY})
# File sizes and directory entries of more than 2 GiB also on the 32-bit target.
set_source_files_properties(${BREVO_COMMON_DIR}/Filesystem.cpp PROPERTIES COMPILE_DEFINITIONS _FILE_OFFSET_BITS=64)

set(BREVO_STORAGE_TEST_DIR ${BREVO_RACK_DIR}/tests)
zazivi_test(brevoqz_storage_tests
  SOURCES
    ${BREVO_STORAGE_TEST_DIR}/StorageTestSupport.cpp
    ${BREVO_STORAGE_TEST_DIR}/BrevoDataIndexTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/FilesystemTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/WavetableTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/WavWavetableReaderTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/TuningsTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/MSEGModulationHelperTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/FormulaModulationHelperTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/UserDefaultsTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/FxUserPresetTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/BrevoStorageTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/BrevoStorageTablesTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/BrevoStorageWavetablesTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/LFOModulationSourceTest.cpp
    ${BREVO_STORAGE_TEST_DIR}/BrevoStoragePatchTest.cpp
  LIBS brevoqz_engine)
target_compile_definitions(brevoqz_storage_tests PRIVATE
  BREVO_TEST_DATA_DIR="${BREVO_DATA_BUILD}")
