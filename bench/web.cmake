# The web's figures are measured in a browser, not by a program of this build:
# node bench/web_figures.js (after tools/make-web.sh) loads build-web/site in headless Chromium.
