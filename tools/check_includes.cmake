# Which folders may include which system's headers. Run at configure time (included by the top
# CMakeLists.txt) and as a test (cmake -DROOT=<source folder> -P tools/check_includes.cmake).
#
#   the game (rules screens drawing sound storage) and the portable runtime (platform/ itself,
#   platform/headless): the C++ standard library and our own portable headers only
#   Linux's parts (platform/os/linux, platform/sdl, app/linux, tests/os/linux): no Windows header
#   Windows's parts (platform/os/windows, platform/win32, app/windows, tests/os/windows): no X11,
#   PulseAudio, ALSA, SDL, FluidSynth, FreeType or fontconfig header
#   the web's parts (platform/os/web, platform/html5, app/web, tests/os/web): Emscripten's headers,
#   and neither Linux's nor Windows's; Emscripten's headers nowhere else
if(NOT ROOT)
  set(ROOT ${CMAKE_SOURCE_DIR})
endif()

set(linux_headers "SDL|X11/|pulse/|alsa/|fluidsynth|fontconfig/|ft2build|freetype")
set(windows_headers "[Ww]indows\\.h|[Ww]in[a-z0-9]*\\.h|mmsystem|shlobj|shellapi|imm\\.h|xinput")
set(web_headers "emscripten")

set(bad "")
# Appends to `bad` every include in the files that matches the pattern.
function(refuse what pattern)
  foreach(f IN LISTS ARGN)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*${pattern}")
    foreach(l IN LISTS lines)
      file(RELATIVE_PATH rel ${ROOT} ${f})
      list(APPEND bad "  ${rel}: ${l}  (${what})")
    endforeach()
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()

set(portable "")
foreach(dir rules screens drawing sound storage platform/headless)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  list(APPEND portable ${found})
endforeach()
file(GLOB found ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
list(APPEND portable ${found})
# A system's header has a ".h" or a folder in its name; the standard library's have neither.
refuse("portable code includes only the standard library" "<[^>]*[./][^>]*>" ${portable})
refuse("portable code includes no system's part" "\"platform/(os|sdl|win32|html5)/" ${portable})

set(linux "")
set(windows "")
set(web "")
foreach(dir platform/os/linux platform/sdl app/linux tests/os/linux)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  list(APPEND linux ${found})
endforeach()
foreach(dir platform/os/windows platform/win32 app/windows tests/os/windows)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  list(APPEND windows ${found})
endforeach()
foreach(dir platform/os/web platform/html5 app/web tests/os/web)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  list(APPEND web ${found})
endforeach()
refuse("Linux's parts include no Windows header" "<(${windows_headers})" ${linux})
refuse("Windows's parts include no Linux header" "<(${linux_headers})" ${windows})
refuse("Linux's parts include no Emscripten header" "<(${web_headers})" ${linux})
refuse("Windows's parts include no Emscripten header" "<(${web_headers})" ${windows})
refuse("the web's parts include no Linux header" "<(${linux_headers})" ${web})
refuse("the web's parts include no Windows header" "<(${windows_headers})" ${web})

if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "headers included where they do not belong:\n${bad}")
endif()
message(STATUS "each system's headers are included only in its own folders")
