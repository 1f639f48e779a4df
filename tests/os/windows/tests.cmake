# The Windows provider's own tests, in the headless suite's program: the system's files and
# window, XInput pads, the music through midiOut.
target_sources(morofin_tests PRIVATE os/windows/windows_test.cpp os/windows/xinput_test.cpp
  os/windows/win_midi_test.cpp)
target_link_libraries(morofin_tests PRIVATE morofin_win32)
