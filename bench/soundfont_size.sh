#!/usr/bin/env bash
# The soundfont a web page ships against the one it is cut from: bytes as stored, and as a static
# host serves them compressed (gzip -9; and brotli when it is installed). Run it as
#   bench/soundfont_size.sh [build folder]
# It builds the target that makes the cut (morofin_web_soundfont) first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target morofin_web_soundfont >/dev/null
cut="$build/soundfont/morofin-gm.sf2"
# The soundfont it was cut from: the build's MOROFIN_SOUNDFONT, else TimGM6mb as the build takes it.
full=$(sed -n 's/^MOROFIN_SOUNDFONT:FILEPATH=//p' "$build/CMakeCache.txt")
[ -n "$full" ] || full=/usr/share/sounds/sf2/TimGM6mb.sf2
sizes() {  # file: raw, gzip -9 and (when there) brotli bytes
  local raw gz br=""
  raw=$(stat -c %s "$1")
  gz=$(gzip -9 -c "$1" | wc -c)
  if command -v brotli >/dev/null; then br=$(brotli -c -q 11 "$1" | wc -c); fi
  printf '%9d raw %9d gzip' "$raw" "$gz"
  [ -z "$br" ] || printf ' %9d brotli' "$br"
}
printf '%-28s %s\n' "$(basename "$full") (full)" "$(sizes "$full")"
printf '%-28s %s\n' "$(basename "$cut") (cut)" "$(sizes "$cut")"
awk -v c="$(stat -c %s "$cut")" -v f="$(stat -c %s "$full")" \
    -v cg="$(gzip -9 -c "$cut" | wc -c)" -v fg="$(gzip -9 -c "$full" | wc -c)" \
    'BEGIN {printf "cut / full: %.1f %% raw, %.1f %% gzip\n", 100 * c / f, 100 * cg / fg}'
