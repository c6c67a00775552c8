#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build and the tests need, and fetches the panel
# fonts Debian does not package from the npm registry; what is already present is left alone.
# Sourced by the other scripts: `ensure_packages native` or `ensure_packages arm`.

# What the x86-64 build, its tests and the demo need.
ZAZIVI_NATIVE_PACKAGES=(
  build-essential cmake pkg-config ccache python3 clang-format libtsan2 faust linux-perf
  libgtest-dev libgmock-dev libbenchmark-dev
  libjansson-dev libfmt-dev libtinyxml-dev libsamplerate0-dev libsndfile1-dev
  libcairo2-dev librsvg2-dev libfreetype-dev libsimde-dev fonts-dejavu-core fonts-quicksand
  ladspa-sdk swh-plugins tap-plugins
  libfftw3-dev
)
# What the armv7-a cross build and its tests under qemu need (armhf multiarch libraries).
ZAZIVI_ARM_PACKAGES=(
  g++-arm-linux-gnueabihf qemu-user libsimde-dev
  libgtest-dev:armhf libbenchmark-dev:armhf
  libjansson-dev:armhf libfmt-dev:armhf libtinyxml-dev:armhf libsamplerate0-dev:armhf
  libsndfile1-dev:armhf libcairo2-dev:armhf librsvg2-dev:armhf libfreetype-dev:armhf
  fonts-dejavu-core fonts-quicksand
)

# The panel fonts that Debian does not package, published under the SIL Open Font License as npm
# packages with their TTF files: name@version and the SHA-256 of the package file. Each is unpacked
# into its own folder under ZAZIVI_FONT_CACHE (build/fonts unless set; the build's CMake variable of
# the same name says where it looks), from which the build copies the faces and their licences.
ZAZIVI_NPM_FONTS=(
  "@expo-google-fonts/share-tech-mono@0.4.1 dc9c434e7a568a90815ce4b4c54324383d31878c22221e9deac89796fefa8be6"
  "@expo-google-fonts/nunito@0.4.2 0587c2bb273575fcd9238db5ea4405a65cb4f7ae8fcadfbef059c1b16ef8e773"
)
ZAZIVI_FONT_CACHE=${ZAZIVI_FONT_CACHE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/fonts}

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
  # The npm client fetches the fonts below; Debian's, unless the machine has one already.
  command -v npm >/dev/null || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_install "${missing[@]}" || return 1
  fi
  # Without them the build still works and the panels say which face stands in.
  ensure_npm_fonts || echo "The panel fonts could not all be fetched; panels draw stand-in faces" >&2
}

apt_install() {   # packages...
  if [ -z "${ZAZIVI_APT_UPDATED:-}" ]; then
    zazivi_sudo apt-get update -q
    ZAZIVI_APT_UPDATED=1
  fi
  # A post-install script of an armhf package may try to run an ARM binary; that failure is harmless.
  DEBIAN_FRONTEND=noninteractive zazivi_sudo apt-get install -y -q --no-install-recommends "$@"
}

# Fetches each font package of ZAZIVI_NPM_FONTS not yet in the cache, checks it against its
# SHA-256 and unpacks it into ZAZIVI_FONT_CACHE/<name>-<version>/ (the package's files are under
# package/ there).
ensure_npm_fonts() {
  local entry package sum name dir work file
  for entry in "${ZAZIVI_NPM_FONTS[@]}"; do
    read -r package sum <<< "$entry"
    name=${package#@}; name=${name//\//-}; name=${name/@/-}
    dir=$ZAZIVI_FONT_CACHE/$name
    [ -f "$dir/package/package.json" ] && continue
    echo "Fetching the font package $package"
    work=$(mktemp -d) || return 1
    if ! (cd "$work" && npm pack --silent --no-update-notifier "$package" >/dev/null); then
      echo "npm could not fetch $package" >&2; rm -rf "$work"; return 1
    fi
    file=$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)
    if [ -z "$file" ] || ! echo "$sum  $file" | sha256sum --check --quiet -; then
      echo "$package: the package fetched is not the one pinned (SHA-256 $sum)" >&2; rm -rf "$work"; return 1
    fi
    # Unpacked beside the download and moved in whole, so an interrupted fetch leaves no half folder.
    mkdir -p "$work/unpacked" "$ZAZIVI_FONT_CACHE" && tar -xzf "$file" -C "$work/unpacked" &&
      rm -rf "$dir" && mv "$work/unpacked" "$dir" && rm -rf "$work" || return 1
  done
}
