# Linux: what the portable runtime takes from it (platform/os/linux: POSIX files, FreeType text
# through fontconfig, the X desktop's scale), the desktop provider (platform/sdl: SDL2 windows,
# X11, PulseAudio and ALSA, FluidSynth), the program, and the Debian-style install and package.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(morofin_platform PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
find_package(X11 REQUIRED)

add_library(morofin_sdl STATIC
  platform/sdl/sdl_provider.cpp
  platform/sdl/sdl_gamepads.cpp
  platform/sdl/sdl_audio.cpp
  platform/sdl/sdl_output.cpp
  platform/sdl/sdl_sound_mixer.cpp
  platform/sdl/sdl_sound_sequencer.cpp
  platform/sdl/fluid_synth.cpp
  platform/sdl/fluid_soundfont.cpp
  platform/sdl/pulse_stream.cpp
  platform/sdl/x11_connection.cpp
  platform/sdl/x11_keys.cpp
  platform/sdl/x11_window_manager.cpp)
target_link_libraries(morofin_sdl PUBLIC morofin_platform PkgConfig::SDL2 PkgConfig::FLUIDSYNTH
                      PkgConfig::ALSA PkgConfig::PULSE X11::X11)

add_executable(morofin app/linux/main.cpp)
target_link_libraries(morofin PRIVATE morofin_rules morofin_sdl)
set_target_properties(morofin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(morofin morofin_assets morofin_sounds)

include(cmake/linux_install.cmake)
include(cmake/linux_package.cmake)
