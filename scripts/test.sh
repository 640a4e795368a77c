#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
# The Debian package installed and started as a user would: only in CI as root, since it changes the system.
tests/package/install-and-start.sh "$BUILD_DIR"
