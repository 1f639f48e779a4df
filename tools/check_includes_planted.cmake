# The include check refuses a header planted where it does not belong: an X11 header in the
# portable runtime, a Windows header in a game folder, an X11 header in Windows's provider, an
# Emscripten header outside the web's parts, a desktop's header in the web's.
set(cases
  "platform/planted.cpp|#include <X11/Xlib.h>|platform/planted.cpp: #include <X11/Xlib.h>"
  "rules/planted.cpp|#include <windows.h>|rules/planted.cpp: #include <windows.h>"
  "platform/win32/planted.cpp|#include <X11/Xlib.h>|Windows's parts include no Linux header"
  "platform/sdl/planted.cpp|#include <windows.h>|Linux's parts include no Windows header"
  "storage/planted.h|#include \"platform/sdl/sdl_provider.h\"|includes no system's part"
  "screens/planted.cpp|#include <emscripten/html5.h>|screens/planted.cpp: #include <emscripten/html5.h>"
  "platform/sdl/planted.cpp|#include <emscripten/emscripten.h>|Linux's parts include no Emscripten header"
  "platform/html5/planted.cpp|#include <SDL.h>|the web's parts include no Linux header"
  "platform/os/web/planted.cpp|#include <windows.h>|the web's parts include no Windows header")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  set(tree ${WORK}/planted-includes)
  file(REMOVE_RECURSE ${tree})
  get_filename_component(dir ${tree}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${tree}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "the check let ${file} (${line}) pass")
  endif()
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check refused ${file} but did not say \"${expected}\":\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK}/planted-includes)
message(STATUS "every planted header was refused")
