# The Linux desktop's own tests: X11, SDL's sound, PulseAudio, the installed tree; and our PNG
# code against libpng.
target_sources(morofin_tests PRIVATE png_codec_test.cpp)

# The real program under an X server (the test command starts Xvfb and sets DISPLAY).
find_package(X11 REQUIRED)
# The Windows build that the Wine test plays, where tools/make-windows.sh puts it.
set(MOROFIN_WINDOWS_BUILD_DIR "${CMAKE_SOURCE_DIR}/build-win" CACHE PATH "The Windows build")
# A plain SDL window with text input on, to show that a test's input method is live.
add_executable(morofin_ime_probe os/linux/x11/ime_probe.cpp)
target_link_libraries(morofin_ime_probe PRIVATE PkgConfig::SDL2)
add_executable(morofin_x11_tests os/linux/x11_title_test.cpp os/linux/x11_keys_test.cpp os/linux/x11_game_test.cpp
  os/linux/x11_faults_test.cpp os/linux/x11_scale_test.cpp os/linux/x11_input_method_test.cpp os/linux/x11_wine_test.cpp os/linux/wm_test.cpp
  os/linux/x11/screen.cpp os/linux/x11/xdriver.cpp os/linux/x11/input_method.cpp)
target_link_libraries(morofin_x11_tests PRIVATE X11::X11 X11::Xtst GTest::gtest_main)
target_compile_definitions(morofin_x11_tests PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
  MOROFIN_IME_PROBE="$<TARGET_FILE:morofin_ime_probe>"
  MOROFIN_WINDOWS_BUILD_DIR="${MOROFIN_WINDOWS_BUILD_DIR}" MOROFIN_VERSION="${PROJECT_VERSION}")
add_dependencies(morofin_x11_tests morofin morofin_ime_probe)
gtest_discover_tests(morofin_x11_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The desktop provider in this process, against the X server: what it keeps there over time.
pkg_check_modules(XRES REQUIRED IMPORTED_TARGET xres)
add_executable(morofin_x11_provider_tests os/linux/x11_resources_test.cpp os/linux/x11_gamepad_test.cpp
  os/linux/x11/screen.cpp os/linux/x11/xdriver.cpp)
target_link_libraries(morofin_x11_provider_tests PRIVATE morofin_rules morofin_sdl PkgConfig::XRES
  X11::X11 X11::Xtst GTest::gtest_main)
add_dependencies(morofin_x11_provider_tests morofin)
target_compile_definitions(morofin_x11_provider_tests PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(morofin_x11_provider_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The real sound path, through SDL's disk audio driver.
add_executable(morofin_audio_tests os/linux/audio_test.cpp)
target_link_libraries(morofin_audio_tests PRIVATE morofin_testkit morofin_sdl GTest::gtest_main)
target_compile_definitions(morofin_audio_tests PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_audio_tests morofin_sounds)
gtest_discover_tests(morofin_audio_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The installed game: the tree a package gets, checked in a staging folder, and its launcher started
# from there up to a game with its sound (skipped without an X display).
add_test(NAME installed_game
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(installed_game PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 120)

# The real program playing into a private PulseAudio daemon (skipped when pulseaudio is absent).
add_executable(morofin_pulse_tests os/linux/desktop_sound_test.cpp os/linux/x11/pulse.cpp os/linux/x11/xdriver.cpp)
target_link_libraries(morofin_pulse_tests PRIVATE X11::X11 X11::Xtst GTest::gtest_main)
target_compile_definitions(morofin_pulse_tests PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_pulse_tests morofin)
gtest_discover_tests(morofin_pulse_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The soundfont the web page ships, cut by the build from the system's, against the full one
# through FluidSynth; and the cutting tool on broken soundfonts (skipped without TimGM6mb). It
# needs the cut made, so building the tests makes it too.
add_executable(morofin_soundfont_tests os/linux/web_soundfont_test.cpp)
target_link_libraries(morofin_soundfont_tests PRIVATE morofin_sdl PkgConfig::FLUIDSYNTH GTest::gtest_main)
target_compile_definitions(morofin_soundfont_tests PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
  MOROFIN_WEB_SOUNDFONT="${MOROFIN_WEB_SOUNDFONT}"
  MOROFIN_WEB_SOUNDFONT_SOURCE="${MOROFIN_WEB_SOUNDFONT_SOURCE}"
  MOROFIN_CUT_SOUNDFONT="$<TARGET_FILE:morofin_cut_soundfont>")
add_dependencies(morofin_soundfont_tests morofin_sounds morofin_cut_soundfont)
if(TARGET morofin_web_soundfont)
  add_dependencies(morofin_soundfont_tests morofin_web_soundfont)
endif()
gtest_discover_tests(morofin_soundfont_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
