find_package(GTest REQUIRED)
set(MOROFIN_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(MOROFIN_TEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
set(MOROFIN_TEST_DRIVE "")
find_package(PNG REQUIRED)
set(MOROFIN_PNG_LIBS PNG::PNG)
set(MOROFIN_PNG_IO png_io_libpng.cpp)
# The environment's variables, as POSIX has them.
set(MOROFIN_TEST_ENVIRONMENT environment_posix.cpp)
