#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine, and nothing that is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-version.sh

packages=(
  build-essential cmake pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev libgtest-dev
  libboost-dev libsqlite3-dev libssl-dev python3
  xvfb xauth dbus-daemon webkit2gtk-driver chromium
  bubblewrap xdg-dbus-proxy
)

# Before anything is installed: Debian 12's own nodejs is older than the bundler accepts.
node_range=$(needed_node_range)
if command -v node >/dev/null 2>&1; then
  node_found=$(node --version)
  node_version_fits "$node_found" "$node_range" || stop_for_node "this machine has $node_found"
else
  debian_node=$(apt-cache policy nodejs 2>/dev/null | awk '/Candidate:/ { print $2 }')
  if [ -z "$debian_node" ] || [ "$debian_node" = "(none)" ]; then
    stop_for_node "there is none here and the package sources offer none"
  fi
  node_version_fits "$debian_node" "$node_range" || stop_for_node "the package sources offer only $debian_node"
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file is newer than the last install.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
