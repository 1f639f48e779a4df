#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds the game and starts it.
#   ./play.sh          the desktop game
#   ./play.sh --web    the game in a browser: builds the site and serves it on 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  bash tools/make-web.sh
  port=${MOROFIN_WEB_PORT:-8026}
  echo "play.sh: open http://127.0.0.1:$port/ in a browser (Ctrl+C ends the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
fi
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
exec build/morofin
