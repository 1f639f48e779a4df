#!/usr/bin/env bash
# The browser tests of the web build (web/tests/): the built site served on 127.0.0.1, played in
# Debian's Chromium (playwright-core) and Firefox (puppeteer-core over WebDriver BiDi), headless.
# tools/make-web.sh builds the site and installs the browsers and the npm packages first.
#   tools/test-web.sh [test files...]
set -euo pipefail
cd "$(dirname "$0")/../web"
if [ $# -eq 0 ]; then
  set -- tests/*.test.js
else
  set -- "${@/#web\//}"
fi
# Firefox sounds only beside a sound server: a private PulseAudio unless one is given.
if [ -z "${PULSE_SERVER:-}" ]; then
  exec bash ../tools/with-pulse.sh node --test --test-concurrency=1 "$@"
fi
exec node --test --test-concurrency=1 "$@"
