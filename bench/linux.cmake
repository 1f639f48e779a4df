# The Linux desktop's benches: the tick to the screen, whole games in real windows, the program's
# CPU, the sound on a server, the loudness through the limiter; and a frame composed headless,
# with Google Benchmark (which the Windows build does not have).
find_package(benchmark REQUIRED)
add_executable(morofin_bench_frame frame_bench.cpp)
target_link_libraries(morofin_bench_frame PRIVATE morofin_rules morofin_headless benchmark::benchmark)

add_executable(morofin_bench_tick tick_period.cpp)
target_link_libraries(morofin_bench_tick PRIVATE morofin_rules morofin_sdl morofin_bench_report)

find_package(X11 REQUIRED)
add_executable(morofin_bench_window window_timing.cpp ${CMAKE_SOURCE_DIR}/tests/os/linux/x11/xdriver.cpp)
target_link_libraries(morofin_bench_window PRIVATE X11::X11 X11::Xtst)
target_compile_definitions(morofin_bench_window PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_bench_window morofin)

add_executable(morofin_bench_cpu process_cpu.cpp ${CMAKE_SOURCE_DIR}/tests/os/linux/x11/xdriver.cpp)
target_link_libraries(morofin_bench_cpu PRIVATE X11::X11 X11::Xtst)
target_compile_definitions(morofin_bench_cpu PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_bench_cpu morofin)
add_executable(morofin_bench_sound sound_latency.cpp ${CMAKE_SOURCE_DIR}/tests/os/linux/x11/pulse.cpp ${CMAKE_SOURCE_DIR}/tests/os/linux/x11/xdriver.cpp)
target_link_libraries(morofin_bench_sound PRIVATE X11::X11 X11::Xtst)
target_compile_definitions(morofin_bench_sound PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_bench_sound morofin)

add_executable(morofin_bench_loudness loudness.cpp)
target_link_libraries(morofin_bench_loudness PRIVATE morofin_sdl)
target_compile_definitions(morofin_bench_loudness PRIVATE MOROFIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(morofin_bench_loudness morofin_sounds)
