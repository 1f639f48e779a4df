#!/usr/bin/env bash
# Builds the game for the web into build-web/: our page, morofin.js and morofin.wasm, the sound
# and the first scores in build-web/site/ (a folder any web server serves as it is) and a zip of it
# (build-web/morofin-<version>-web.zip). Installs what is missing first: Debian's Emscripten, and
# for the tests Chromium, Firefox and the npm packages pinned in web/package-lock.json. The texts
# are rasterised by the Linux build's own text path, built natively in build-web-tools/.
#   tools/make-web.sh [more CMake options for the web build]
# Then: ctest --test-dir build-web runs the headless suite under Node; web/tests/ the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
packages=(emscripten chromium firefox-esr googletest)
# Node may come from elsewhere than Debian (NodeSource's bundles npm, and Debian's npm package
# cannot go beside it): only what is missing is asked for.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash tools/install-missing.sh make-web "${packages[@]}"
# Emscripten's own tools are Node programs that find their modules here on Debian.
export NODE_PATH=/usr/share/nodejs

if [ -f web/package-lock.json ] && ! (cd web && npm ls --depth=0 >/dev/null 2>&1); then
  (cd web && npm ci --no-audit --no-fund)
fi

cmake -S . -B build-web-tools -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-web-tools -j2 --target morofin_make_text_images morofin_draw_title \
  morofin_web_soundfont morofin_tune_messages
# The title as Linux draws it, which the browser tests compare the page with.
build-web-tools/morofin_draw_title build-web-tools
text=build-web-tools/text_images.cpp
if [ ! -f "$text" ] || [ build-web-tools/morofin_make_text_images -nt "$text" ]; then
  build-web-tools/morofin_make_text_images "$text.new"
  mv "$text.new" "$text"
fi

# Node 20's fetch cannot read a file, which Emscripten 3.1.6 tries first for the program's
# .wasm under Node (the build's own programs and the tests).
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DMOROFIN_BUILD_BENCH=OFF \
  -DMOROFIN_TEXT_IMAGES="$PWD/$text" -DMOROFIN_SITE_SOUNDFONT="$PWD/build-web-tools/soundfont/morofin-gm.sf2" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" "$@"
cmake --build build-web -j2
echo "make-web: the site is build-web/site/ (and build-web/morofin-*-web.zip)"
