# Engine parameter and patch model (included by brevoqz_rack/CMakeLists.txt, which defines the static
# library brevoqz_engine).

set(BREVO_PARAM_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(BREVO_PARAM_RACK_DIR ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

find_package(fmt REQUIRED)

target_sources(brevoqz_engine PRIVATE
  ${BREVO_PARAM_DIR}/BrevoPatch.cpp
  ${BREVO_PARAM_DIR}/FilterSelectorMapper.cpp
  ${BREVO_PARAM_DIR}/GroupedTypeMapper.cpp
  ${BREVO_PARAM_DIR}/Parameter.cpp
  ${BREVO_PARAM_DIR}/ParameterChoiceNames.cpp
  ${BREVO_PARAM_DIR}/ParameterControlTypes.cpp
  ${BREVO_PARAM_DIR}/ParameterDisplay.cpp
  ${BREVO_PARAM_DIR}/ParameterModulationDisplay.cpp
  ${BREVO_PARAM_DIR}/ParameterModulationEntry.cpp
  ${BREVO_PARAM_DIR}/ParameterValueEntry.cpp
  ${BREVO_PARAM_DIR}/PatchDynamicHooks.cpp
  ${BREVO_PARAM_DIR}/StorageQueries.cpp
  ${BREVO_PARAM_DIR}/WaveShaperSelectorMapper.cpp
  ${BREVO_PARAM_DIR}/dsp/Oscillator.cpp
  ${BREVO_PARAM_DIR}/dsp/OscillatorChoiceNames.cpp
  ${BREVO_PARAM_DIR}/dsp/effects/Effect.cpp
  ${BREVO_PARAM_DIR}/dsp/effects/EffectChoiceNames.cpp
  ${BREVO_PARAM_DIR}/skin/Skin.cpp
  ${BREVO_PARAM_DIR}/skin/SkinCatalogue.cpp
  ${BREVO_PARAM_RACK_DIR}/libs/basic_blocks/params/ParamMetaData.cpp
  ${BREVO_PARAM_RACK_DIR}/libs/basic_blocks/params/TempoSyncNotation.cpp
  ${BREVO_PARAM_RACK_DIR}/libs/dsp/filters/FilterTypeNames.cpp
  ${BREVO_PARAM_RACK_DIR}/libs/dsp/waveshapers/WaveshaperTypeNames.cpp
)
target_include_directories(brevoqz_engine PUBLIC
  ${BREVO_PARAM_DIR} ${BREVO_PARAM_RACK_DIR}/libs ${BREVO_PARAM_RACK_DIR}/libs/dsp)
target_link_libraries(brevoqz_engine PUBLIC fmt::fmt)

set(BREVO_PARAM_TEST_DIR ${BREVO_PARAM_RACK_DIR}/tests)
zazivi_test(brevoqz_parameters_tests
  SOURCES
    ${BREVO_PARAM_TEST_DIR}/ParameterValueModelTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ParameterControlTypesTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ParameterDisplayTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ParameterValueEntryTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ParamMetaDataTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ParameterModulationTextTest.cpp
    ${BREVO_PARAM_TEST_DIR}/BrevoPatchTest.cpp
    ${BREVO_PARAM_TEST_DIR}/OscillatorTest.cpp
    ${BREVO_PARAM_TEST_DIR}/SelectorMapperTest.cpp
    ${BREVO_PARAM_TEST_DIR}/SkinTest.cpp
    ${BREVO_PARAM_TEST_DIR}/ModulationSourceTest.cpp
  LIBS brevoqz_engine)
