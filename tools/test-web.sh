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
exec node --test --test-concurrency=1 "$@"
