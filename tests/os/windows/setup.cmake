# Debian's GoogleTest sources (the googletest package), built for Windows with the tests.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
# Its own CMake names the targets GTest::gtest and GTest::gtest_main as well.
# Under Wine the build machine's / is the drive Z:, and a test that has changed its current
# drive still finds the sources and the build there.
set(MOROFIN_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
set(MOROFIN_TEST_BINARY_DIR "Z:${CMAKE_BINARY_DIR}")
set(MOROFIN_TEST_DRIVE "Z:")
# Windows has no libpng: the golden pictures go through our own small PNG code alone.
set(MOROFIN_PNG_LIBS "")
set(MOROFIN_PNG_IO png_io_own.cpp)
