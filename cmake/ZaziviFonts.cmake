# The fonts the panels name, taken from where the set-up (scripts/packages.sh) put them: Debian's
# font packages under /usr/share, and the npm packages it fetched under ZAZIVI_FONT_CACHE. Each is
# copied with its licence to where its panels load it. A face that is missing is not copied: the
# host then draws its text in a stand-in face and says which (see host/src/ui/window/FontAliases).

set(ZAZIVI_FONT_CACHE ${PROJECT_SOURCE_DIR}/build/fonts CACHE PATH
  "Where scripts/packages.sh unpacks the font packages it fetches from the npm registry")

# The folder of each npm font package, by the last part of its name (share-tech-mono, nunito), at
# the version scripts/packages.sh pins.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.sh zazivi_npm_font_lines REGEX "^  \"@[^ @]+@[^ ]+ ")
foreach(line IN LISTS zazivi_npm_font_lines)
  string(REGEX MATCH "\"@([^ @]+)@([^ ]+) " pinned "${line}")
  set(package ${CMAKE_MATCH_1})
  string(REPLACE "/" "-" folder "${package}-${CMAKE_MATCH_2}")
  get_filename_component(short ${package} NAME)
  set(ZAZIVI_NPM_FONT_${short} ${ZAZIVI_FONT_CACHE}/${folder}/package)
endforeach()

# Each face by the file name its panels ask for: the file that provides it and that file's licence.
set(zazivi_dejavu /usr/share/fonts/truetype/dejavu)
set(zazivi_dejavu_licence /usr/share/doc/fonts-dejavu-core/copyright)
set(zazivi_quicksand /usr/share/fonts/truetype/quicksand)
set(zazivi_quicksand_licence /usr/share/doc/fonts-quicksand/copyright)
set(ZAZIVI_FONT_Quicksand-Regular.ttf ${zazivi_quicksand}/Quicksand-Regular.ttf ${zazivi_quicksand_licence})
set(ZAZIVI_FONT_Quicksand-Bold.ttf ${zazivi_quicksand}/Quicksand-Bold.ttf ${zazivi_quicksand_licence})
set(ZAZIVI_FONT_DejaVuSans.ttf ${zazivi_dejavu}/DejaVuSans.ttf ${zazivi_dejavu_licence})
set(ZAZIVI_FONT_ShareTechMono-Regular.ttf
  ${ZAZIVI_NPM_FONT_share-tech-mono}/400Regular/ShareTechMono_400Regular.ttf
  ${ZAZIVI_NPM_FONT_share-tech-mono}/LICENSE_FONT)
set(ZAZIVI_FONT_Nunito-Bold.ttf
  ${ZAZIVI_NPM_FONT_nunito}/700Bold/Nunito_700Bold.ttf ${ZAZIVI_NPM_FONT_nunito}/LICENSE_FONT)

# zazivi_fonts(TARGET DIR NAME...): copies each named face into DIR as NAME, with its licence as
# NAME without ".ttf" + "-LICENSE.txt", when TARGET is built. A face not found is said at configure
# time, and a copy left from an earlier build is removed so that the stand-in shows.
function(zazivi_fonts target dir)
  set(outputs)
  foreach(name IN LISTS ARGN)
    if(NOT DEFINED ZAZIVI_FONT_${name})
      message(FATAL_ERROR "zazivi_fonts: no font file is known for ${name}")
    endif()
    list(GET ZAZIVI_FONT_${name} 0 source)
    list(GET ZAZIVI_FONT_${name} 1 licence)
    string(REGEX REPLACE "\\.ttf$" "-LICENSE.txt" licence_name ${name})
    if(EXISTS ${source} AND EXISTS ${licence})
      add_custom_command(OUTPUT ${dir}/${name} ${dir}/${licence_name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${dir}/${licence_name}
        # This file as well: a copy an older build made under the name stays no longer than this rule.
        DEPENDS ${source} ${licence} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        VERBATIM)
      list(APPEND outputs ${dir}/${name} ${dir}/${licence_name})
    else()
      message(STATUS "${target}: the font ${name} is not installed (${source}); scripts/packages.sh "
        "installs it. Until then its text is drawn in a stand-in face.")
      file(REMOVE ${dir}/${name} ${dir}/${licence_name})
    endif()
  endforeach()
  if(outputs)
    add_custom_target(${target}_fonts ALL DEPENDS ${outputs})
    add_dependencies(${target} ${target}_fonts)
  endif()
endfunction()
