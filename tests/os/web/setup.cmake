# Debian's GoogleTest sources (the googletest package), built with Emscripten with the tests, which
# run under Node (ctest runs them through CMAKE_CROSSCOMPILING_EMULATOR) with the build machine's
# files (NODERAWFS).
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
add_link_options(-sNODERAWFS=1 -sENVIRONMENT=node)
set(MOROFIN_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(MOROFIN_TEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
set(MOROFIN_TEST_DRIVE "")
# No libpng here: the golden pictures go through our own small PNG code alone.
set(MOROFIN_PNG_LIBS "")
set(MOROFIN_PNG_IO png_io_own.cpp)
# The environment's variables, as POSIX has them.
set(MOROFIN_TEST_ENVIRONMENT environment_posix.cpp)
