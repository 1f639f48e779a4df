# The web: what the portable runtime takes from a page (platform/os/web: the browser's storage in
# front of the program folder, text images made when the game is built, the device's pixel
# ratio), the page's provider (platform/html5: Emscripten's HTML5 interface and a little
# JavaScript of our own), the program, and the folder a web server serves as it is.
if(NOT MOROFIN_TEXT_IMAGES OR NOT EXISTS "${MOROFIN_TEXT_IMAGES}")
  message(FATAL_ERROR "the web build needs the text images a native build makes "
                      "(-DMOROFIN_TEXT_IMAGES=<file>): tools/make-web.sh does both")
endif()

# Handlers raise run-time errors as C++ exceptions, which the runtime catches: every target is
# built able to catch them, those made before this file as well as those after.
add_compile_options(-fexceptions)
get_property(made DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(t IN LISTS made)
  get_target_property(type ${t} TYPE)
  if(type MATCHES "LIBRARY|EXECUTABLE")
    target_compile_options(${t} PRIVATE -fexceptions)
    target_link_options(${t} PRIVATE -fexceptions)
  endif()
endforeach()
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free")

target_sources(morofin_platform PRIVATE platform/os/web/browser_storage.cpp
  platform/os/web/text_images.cpp ${MOROFIN_TEXT_IMAGES})

# Programs of the build itself run under Node, with the build machine's files.
target_link_options(morofin_make_sounds PRIVATE -sNODERAWFS=1)

add_library(morofin_html5 STATIC platform/html5/html5_provider.cpp platform/html5/silent_media.cpp
  platform/html5/web_sound.cpp platform/html5/web_pads.cpp)
target_link_libraries(morofin_html5 PUBLIC morofin_platform)

add_executable(morofin app/web/main.cpp)
target_link_libraries(morofin PRIVATE morofin_rules morofin_html5)
target_link_options(morofin PRIVATE -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency")
set_target_properties(morofin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
add_dependencies(morofin morofin_sounds)

# The folder to serve (site/) and a zip of it for a game portal.
set(MOROFIN_SITE ${CMAKE_BINARY_DIR}/site)
set(MOROFIN_WEB_ZIP ${CMAKE_BINARY_DIR}/morofin-${PROJECT_VERSION}-web.zip)

# The page's sound (web/sound/): our glue and worklet, and beside them in synth/ the synthesizer as
# npm ships it (js-synthesizer, BSD-3; libfluidsynth unchanged in a file of its own, LGPL-2.1) and
# the soundfont cut for the web by the native build (morofin_web_soundfont), each with its licence.
set(MOROFIN_SITE_SOUNDFONT "" CACHE FILEPATH
    "The cut soundfont the page ships (a native build's soundfont/morofin-gm.sf2)")
set(synth_npm ${CMAKE_SOURCE_DIR}/web/node_modules/js-synthesizer)
set(synth_files ${CMAKE_SOURCE_DIR}/web/sound/morofin-sound-worklet.js
    ${synth_npm}/dist/js-synthesizer.worklet.min.js ${synth_npm}/externals/libfluidsynth-2.4.6.js)
foreach(f IN LISTS synth_files)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: tools/make-web.sh installs web/'s npm packages")
  endif()
endforeach()
set(synth_copies
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOROFIN_SITE}/synth
  COMMAND ${CMAKE_COMMAND} -E copy ${synth_files} ${MOROFIN_SITE}/synth/
  COMMAND ${CMAKE_COMMAND} -E copy ${synth_npm}/LICENSE ${MOROFIN_SITE}/synth/js-synthesizer.LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${synth_npm}/externals/LICENSE.fluidsynth.txt
          ${MOROFIN_SITE}/synth/libfluidsynth.LICENSE.txt)
if(MOROFIN_SITE_SOUNDFONT AND EXISTS "${MOROFIN_SITE_SOUNDFONT}")
  list(APPEND synth_copies
    COMMAND ${CMAKE_COMMAND} -E copy ${MOROFIN_SITE_SOUNDFONT} ${MOROFIN_SITE}/synth/morofin-gm.sf2
    COMMAND ${CMAKE_COMMAND} -E copy ${MOROFIN_SITE_SOUNDFONT}.LICENSE.txt
            ${MOROFIN_SITE}/synth/morofin-gm.sf2.LICENSE.txt)
  list(APPEND synth_files ${MOROFIN_SITE_SOUNDFONT})
else()
  message(WARNING "no soundfont for the page (MOROFIN_SITE_SOUNDFONT): its music stays silent")
endif()

add_custom_command(OUTPUT ${MOROFIN_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MOROFIN_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOROFIN_SITE}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/web/morofin-page.js ${CMAKE_SOURCE_DIR}/web/sound/morofin-sound.js
          ${CMAKE_SOURCE_DIR}/web/touch.js ${CMAKE_SOURCE_DIR}/web/touch.css
          ${CMAKE_BINARY_DIR}/program/morofin.js
          ${CMAKE_BINARY_DIR}/program/morofin.wasm ${MOROFIN_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/sound ${MOROFIN_SITE}/sound
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/data ${MOROFIN_SITE}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${MOROFIN_SITE}/LICENSE.txt
  ${synth_copies}
  COMMAND ${CMAKE_COMMAND} -E chdir ${MOROFIN_SITE}
          ${CMAKE_COMMAND} -E tar cf ${MOROFIN_WEB_ZIP} --format=zip .
  DEPENDS morofin morofin_sounds ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/web/morofin-page.js ${CMAKE_SOURCE_DIR}/web/sound/morofin-sound.js
          ${CMAKE_SOURCE_DIR}/web/touch.js ${CMAKE_SOURCE_DIR}/web/touch.css
          ${synth_files}
  COMMENT "Making the site folder and ${MOROFIN_WEB_ZIP}")
add_custom_target(morofin_site ALL DEPENDS ${MOROFIN_WEB_ZIP})
