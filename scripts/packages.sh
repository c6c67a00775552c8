#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build and the tests need; a package already
# present is left alone. Sourced by the other scripts: `ensure_packages native` or `ensure_packages arm`.

# What the x86-64 build, its tests and the demo need.
ZAZIVI_NATIVE_PACKAGES=(
  build-essential cmake pkg-config ccache python3 clang-format libtsan2 faust linux-perf
  libgtest-dev libgmock-dev libbenchmark-dev
  libjansson-dev libfmt-dev libtinyxml-dev libsamplerate0-dev libsndfile1-dev
  libcairo2-dev librsvg2-dev libfreetype-dev libsimde-dev fonts-dejavu-core
  ladspa-sdk swh-plugins tap-plugins
  libfftw3-dev
)
# What the armv7-a cross build and its tests under qemu need (armhf multiarch libraries).
ZAZIVI_ARM_PACKAGES=(
  g++-arm-linux-gnueabihf qemu-user libsimde-dev
  libgtest-dev:armhf libbenchmark-dev:armhf
  libjansson-dev:armhf libfmt-dev:armhf libtinyxml-dev:armhf libsamplerate0-dev:armhf
  libsndfile1-dev:armhf libcairo2-dev:armhf librsvg2-dev:armhf libfreetype-dev:armhf
  fonts-dejavu-core
)

zazivi_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local -a wanted missing=()
  case "$1" in
    native) wanted=("${ZAZIVI_NATIVE_PACKAGES[@]}") ;;
    arm) wanted=("${ZAZIVI_ARM_PACKAGES[@]}") ;;
    *) echo "ensure_packages: native or arm" >&2; return 2 ;;
  esac
  if [ "$1" = arm ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
    zazivi_sudo dpkg --add-architecture armhf
    ZAZIVI_APT_UPDATED=""
  fi
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ -z "${ZAZIVI_APT_UPDATED:-}" ]; then
    zazivi_sudo apt-get update -q
    ZAZIVI_APT_UPDATED=1
  fi
  # A post-install script of an armhf package may try to run an ARM binary; that failure is harmless.
  DEBIAN_FRONTEND=noninteractive zazivi_sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
