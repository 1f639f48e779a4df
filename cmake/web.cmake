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
  platform/html5/web_pads.cpp)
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
add_custom_command(OUTPUT ${MOROFIN_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MOROFIN_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOROFIN_SITE}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/web/morofin-page.js ${CMAKE_SOURCE_DIR}/web/touch.js
          ${CMAKE_SOURCE_DIR}/web/touch.css ${CMAKE_BINARY_DIR}/program/morofin.js
          ${CMAKE_BINARY_DIR}/program/morofin.wasm ${MOROFIN_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/sound ${MOROFIN_SITE}/sound
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/data ${MOROFIN_SITE}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${MOROFIN_SITE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${MOROFIN_SITE}
          ${CMAKE_COMMAND} -E tar cf ${MOROFIN_WEB_ZIP} --format=zip .
  DEPENDS morofin morofin_sounds ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/web/morofin-page.js ${CMAKE_SOURCE_DIR}/web/touch.js
          ${CMAKE_SOURCE_DIR}/web/touch.css
  COMMENT "Making the site folder and ${MOROFIN_WEB_ZIP}")
add_custom_target(morofin_site ALL DEPENDS ${MOROFIN_WEB_ZIP})
