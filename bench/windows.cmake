# The tick on Windows beside a bare sleeper (bench/run_all.sh runs it under Wine).
add_executable(morofin_bench_win_tick win_tick_period.cpp)
target_link_libraries(morofin_bench_win_tick PRIVATE morofin_rules morofin_win32 morofin_bench_report)
