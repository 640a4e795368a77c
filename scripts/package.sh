#!/usr/bin/env bash
# Installs what is needed, builds the program, makes the Debian package build/koltra_<version>_<arch>.deb and
# installs it with apt-get: the program is then in the desktop's menu ("Ласпен") and starts as `koltra`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && cpack >/dev/null)
deb=$(ls -t "$BUILD_DIR"/koltra_*.deb | head -n 1)
echo "Пакет: $deb"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "$(realpath "$deb")"
