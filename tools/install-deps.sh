#!/usr/bin/env bash
# Installs the Debian 12 packages morofin needs to build, test and play, only those that are missing.
# Works as root and through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic libpng-dev
  libsdl2-dev libx11-dev libxtst-dev
  libasound2-dev libpulse-dev libfluidsynth-dev timgm6mb-soundfont pulseaudio pulseaudio-utils
  fluid-soundfont-gm musescore-general-soundfont openttd-openmsx
  pipewire pipewire-pulse wireplumber dbus-daemon
  ibus ibus-anthy libglib2.0-bin libxres-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick openbox
  clang-14 libclang-rt-14-dev
  zlib1g-dev desktop-file-utils appstream lintian dpkg-dev file man-db
  util-linux
)

bash "$(dirname "$0")/install-missing.sh" install-deps "${packages[@]}"
