#!/usr/bin/env bash
# Installs everything the client, its tests and the stand-in backend need.
# Safe to run again: it installs only what is missing.
#   scripts/setup.sh           both parts, the Debian packages first
#   scripts/setup.sh system    the Debian packages (compilers, libraries, Node.js)
#   scripts/setup.sh node      the npm packages of the stand-in and of the test peers
# The node part compiles a native module for a minute or more, so the test script runs it
# while the C++ build runs.
set -euo pipefail
cd "$(dirname "$0")/.."
part="${1:-all}"
case "$part" in
  all|system|node) ;;
  *) echo "setup.sh: unknown part \"$part\" (all, system or node)" >&2; exit 2 ;;
esac

APT_PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libboost1.81-dev libboost-json1.81-dev libssl-dev
  libsimdjson-dev
  libpcre2-dev libsqlite3-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-dejavu-core libcpp-httplib-dev
  xvfb xauth openssl ca-certificates
  python3-pil sox libstb-dev libspng-dev libturbojpeg0-dev zlib1g-dev
  redis-server
)

install_system_packages() {
  local missing=() p
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
  [ ${#missing[@]} -gt 0 ] || return 0
  local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Node packages: the stand-in backend and the test peers, each from its own lock file.
# Native modules (better-sqlite3) build against the headers that the nodejs package ships,
# so nothing is fetched from outside the registries.
install_node_packages() {
  local dir=$1 stamp="$1/node_modules/.lock-stamp"
  [ -f "$dir/package-lock.json" ] || return 0
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
}

if [ "$part" != node ]; then install_system_packages; fi
if [ "$part" != system ]; then
  if [ -f /usr/include/node/node.h ]; then export npm_config_nodedir=/usr; fi
  # Both folders at once: npm's cache is safe to share, and only the stand-in compiles.
  install_node_packages server & server_pid=$!
  install_node_packages tests/peers & peers_pid=$!
  failed=0
  wait "$server_pid" || failed=1
  wait "$peers_pid" || failed=1
  exit "$failed"
fi
