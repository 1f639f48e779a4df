#!/usr/bin/env bash
# Builds everything that exists for Windows so far into build-win/: the portable runtime, the game's
# libraries, the headless provider and the test programs, cross-built with Debian's MinGW-w64,
# statically linked, warnings as errors. Installs what is missing first (MinGW-w64, Wine for the
# tests, GoogleTest's sources). Then: ctest --test-dir build-win runs the tests under Wine.
#   tools/make-windows.sh [more CMake options]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine64 googletest cmake nsis)
bash tools/install-missing.sh make-windows "${packages[@]}"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build-win -j2
