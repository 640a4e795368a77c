#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt-get, then started by an ordinary user under a virtual
# display until the database chooser shows, with his data folder made from the demonstration database.
# It installs into the running system, so it runs only in CI as root (CI=true); elsewhere it says so and does nothing.
# Usage: install-and-start.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ] || [ "${CI:-}" != true ]; then
    echo "Пропускаю проверку установки пакета: она ставит пакет в систему и выполняется только в CI (root, CI=true)."
    exit 0
fi
BUILD=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
scripts/install-deps.sh --for-package-start

USER_NAME=koltra-check
SCRATCH=$(mktemp -d)
chmod 755 "$SCRATCH"
cleanup() {
    apt-get purge -y -qq koltra >/dev/null 2>&1 || true
    userdel -r "$USER_NAME" >/dev/null 2>&1 || true
    rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH" >"$SCRATCH/cpack.log" 2>&1 || { cat "$SCRATCH/cpack.log"; fail cpack; }
deb=$(ls "$SCRATCH"/koltra_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
[ -x /usr/bin/koltra ] || fail "/usr/bin/koltra is not installed"

id "$USER_NAME" >/dev/null 2>&1 || useradd -m "$USER_NAME"
HOME_DIR=$(getent passwd "$USER_NAME" | cut -d: -f6)
# The chooser's title; the program is left running no longer than it takes to show it.
runuser -u "$USER_NAME" -- env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin LANG=ru_RU.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
        cd "$HOME"
        koltra >"$HOME/koltra.log" 2>&1 &
        pid=$!
        timeout 60 xdotool search --sync --onlyvisible --name "Выбор базы данных" >/dev/null
        status=$?
        kill $pid 2>/dev/null
        wait $pid 2>/dev/null
        exit $status' || { cat "$HOME_DIR/koltra.log" >&2 || true; fail "the chooser did not show within 60 s"; }
echo "Окно выбора базы данных показано (пользователь $USER_NAME)."

DATA=$HOME_DIR/.local/share/Brevant/Koltra
[ "$(stat -c '%a %U' "$DATA")" = "700 $USER_NAME" ] || fail "data folder: $(stat -c '%a %U' "$DATA")"
tables=$(cd "$DATA/DB" && ls ./*.DAT | wc -l)
[ "$tables" -eq 5 ] || fail "the user's DB holds $tables table files"
[ ! -e /usr/bin/DB ] && [ ! -e /usr/bin/Koltra.ini ] || fail "the program wrote beside its executable"
echo "OK: $deb installed, started as $USER_NAME, data in $DATA"
