# Which Node.js the build tools accept, read from package-lock.json, and whether a version fits.
# Sourced by setup.sh; needs only bash and awk, since it runs before anything is installed.

# The bundler's "engines" range, e.g. "^20.19.0 || >=22.12.0".
needed_node_range() {
  awk '
    /"node_modules\/vite": \{/ { inside = 1 }
    inside && /"version":/ && !version { gsub(/[",]/, "", $2); version = $2 }
    inside && /"node": / { sub(/^[^:]*: *"/, ""); sub(/".*$/, ""); print; exit }
    inside && /^    \}/ { inside = 0 }
  ' package-lock.json
}

needed_bundler_version() {
  awk '/"node_modules\/vite": \{/ { inside = 1 } inside && /"version":/ { gsub(/[",]/, "", $2); print $2; exit }' package-lock.json
}

# node_version_fits VERSION RANGE: VERSION like "v20.19.0" or "20.19.0+dfsg-1"; RANGE made of
# "^X.Y.Z" and ">=X.Y.Z" alternatives joined by "||".
node_version_fits() {
  local version=${1#v} range=$2
  version=${version%%[-+~]*}
  local major minor patch
  IFS=. read -r major minor patch <<<"$version"
  [[ $major =~ ^[0-9]+$ && ${minor:-0} =~ ^[0-9]+$ && ${patch:-0} =~ ^[0-9]+$ ]] || return 1
  local have=$((major * 1000000 + ${minor:-0} * 1000 + ${patch:-0}))
  local alternative
  while IFS= read -r alternative; do
    alternative=${alternative// /}
    local bound=${alternative#^}
    bound=${bound#>=}
    local b_major b_minor b_patch
    IFS=. read -r b_major b_minor b_patch <<<"$bound"
    local need=$((b_major * 1000000 + b_minor * 1000 + b_patch))
    if [[ $alternative == ^* ]]; then
      ((major == b_major && have >= need)) && return 0
    elif [[ $alternative == '>='* ]]; then
      ((have >= need)) && return 0
    fi
  done < <(sed 's/||/\n/g' <<<"$range")
  return 1
}

# Stops setup at once: the build cannot work with the Node.js that can be had here.
stop_for_node() {
  local found=$1 range version
  range=$(needed_node_range)
  version=$(needed_bundler_version)
  {
    echo "Zeku's build tools (vite $version) need Node.js $range; $found."
    echo "Install a current Node.js (22 LTS or newer) from https://nodejs.org/en/download"
    echo "or from the NodeSource packages for Debian (https://github.com/nodesource/distributions),"
    echo "make sure 'node --version' shows it, then run make again."
  } >&2
  exit 1
}
