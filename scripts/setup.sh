#!/usr/bin/env bash
# Installs everything the build, the tests and the sample need on a fresh Debian 12
# machine, then configures and builds. Safe to run again: each step checks first, so a
# second run only builds what changed.
#   scripts/setup.sh [CMAKE ARGUMENTS...]   e.g. scripts/setup.sh -DVESKO_SANITIZE=ON
# The build folder is $BUILD_DIR (default build). Installing Debian packages, and
# adding the backports source they may need, takes root: run as root, or with sudo
# set up for this user. Nothing else is written outside this tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

told_root=0
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; return; fi
  if [ "$told_root" = 0 ]; then
    echo "setup: installing Debian packages needs root; running apt through sudo" >&2
    told_root=1
  fi
  sudo "$@"
}

apt_packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev clang libclang-rt-14-dev
              ffmpeg python3 parallel libvulkan1 mesa-vulkan-drivers libegl1 libegl-mesa0
              frei0r-plugins-dev melt)

# GStreamer's command-line tools and its frei0r elements, for the plugin's host tests.
apt_packages+=(gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad)

# The studio's browser test drives Chromium through its WebDriver.
apt_packages+=(chromium chromium-driver)

# The chunk tests start their own loopback sshd and one-node Slurm cluster, in a
# temporary folder.
apt_packages+=(openssh-client openssh-server munge slurmctld slurmd slurm-client)
missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js may come from elsewhere than Debian; only its commands matter here.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

# lavapipe must be Mesa 25 or later; Debian 12's own 22.x lacks a feature the GPU library needs.
mesa_version=$(dpkg-query -W -f='${Version}' mesa-vulkan-drivers 2>/dev/null || true)
mesa_major=${mesa_version%%.*}
mesa_major=${mesa_major#*:}
needs_backports=0
if [ -z "$mesa_version" ] || [ "${mesa_major:-0}" -lt 25 ]; then needs_backports=1; fi

if [ "$needs_backports" = 1 ]; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  list=/etc/apt/sources.list.d/vesko-backports.sources
  if [ ! -f "$list" ]; then
    # Reuse the mirror of the machine's own main-suite entry, so no host is written here.
    uri=$(awk -v c="$codename" '
      /^URIs:/ {u=$2} /^Suites:/ {for (i=2;i<=NF;i++) if ($i==c) s=1}
      /^$/ {if (s && u) {print u; exit} s=0; u=""}
      END {if (s && u) print u}' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
      uri=$(awk -v c="$codename" '$1=="deb" && $3==c {print $2; exit}' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || { echo "setup: no apt source for $codename found to derive backports from" >&2; exit 1; }
    printf 'Types: deb\nURIs: %s\nSuites: %s-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$codename" | as_root tee "$list" >/dev/null
  fi
fi

if [ ${#missing[@]} -gt 0 ] || [ "$needs_backports" = 1 ]; then
  as_root apt-get update -q
  export DEBIAN_FRONTEND=noninteractive
  if [ "$needs_backports" = 1 ]; then
    # The graphics stack comes from backports below; the stock versions would only be replaced.
    keep=()
    for p in "${missing[@]}"; do
      case "$p" in mesa-vulkan-drivers|libvulkan1|libegl-mesa0) ;; *) keep+=("$p") ;; esac
    done
    missing=("${keep[@]}")
  fi
  if [ ${#missing[@]} -gt 0 ]; then as_root apt-get install -y -q --no-install-recommends "${missing[@]}"; fi
  if [ "$needs_backports" = 1 ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    as_root apt-get install -y -q --no-install-recommends -t "$codename-backports" \
      mesa-vulkan-drivers libvulkan1 libegl-mesa0 libgbm1 libgl1-mesa-dri
  fi
fi

# The GPU library, pinned and integrity-checked by the lockfile, into a git-ignored
# folder. It is installed again when the lockfile has changed since the last install.
lib=third_party/webgpu/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so
lock_stamp=third_party/webgpu/node_modules/.package-lock.sha256
lock_hash=$(sha256sum third_party/webgpu/package-lock.json | cut -d' ' -f1)
if [ ! -f "$lib" ] || [ "$(cat "$lock_stamp" 2>/dev/null)" != "$lock_hash" ]; then
  (cd third_party/webgpu && npm ci --no-audit --no-fund --ignore-scripts)
  echo "$lock_hash" > "$lock_stamp"
fi

# Configured once (the project defaults to a Release build), and again only when the
# arguments differ from the last configure; the build re-runs CMake itself when the
# project's CMake files change.
build=${BUILD_DIR:-build}
args_stamp="$build/.setup-cmake-args"
if [ ! -f "$build/CMakeCache.txt" ] || [ "$(printf '%s\n' "$@")" != "$(cat "$args_stamp" 2>/dev/null)" ]; then
  cmake -S . -B "$build" -G Ninja "$@"
  printf '%s\n' "$@" > "$args_stamp"
fi
cmake --build "$build"
