#!/usr/bin/env bash
# Installs the Debian packages the program needs to build, run and be tested.
# Idempotent: packages already present are left alone.
set -euo pipefail

BUILD_PKGS=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev
            libxlsxwriter-dev libzip-dev libicu-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n
            qt6-qpa-plugins fonts-dejavu-core locales python3-openpyxl qt6-httpserver-dev libqrencode-dev
            qt6-websockets-dev)  # Debian's Qt HTTP Server configuration needs WebSockets but does not depend on it
# The survey page is tested in a real browser, headless.
BROWSER_PKGS=(chromium chromium-driver python3-selenium)
# The Debian package (cpack with dpkg-shlibdeps) and the checks of what it installs.
PACKAGE_PKGS=(dpkg-dev file desktop-file-utils appstream)
# Starting the installed package under a virtual display until its first window shows (CI).
PACKAGE_START_PKGS=(xvfb xauth xdotool)
# Running under a virtual display and looking at windows and workbooks.
# Looking at workbooks as a user would: printed to PDF by LibreOffice, pages as pictures.
LOOK_PKGS=(xvfb xauth xdotool imagemagick openbox libreoffice-calc-nogui poppler-utils python3-pil)
# The workbook must stay valid whatever numeric locale the program runs under: the tests write it under these.
TEST_LOCALES=(ru_RU.UTF-8 de_DE.UTF-8)

want=("${BUILD_PKGS[@]}" "${BROWSER_PKGS[@]}" "${PACKAGE_PKGS[@]}")
for option in "$@"; do
    case "$option" in
        --with-display) want+=("${LOOK_PKGS[@]}") ;;
        --for-package-start) want+=("${PACKAGE_START_PKGS[@]}") ;;
        *) echo "Неизвестный параметр: $option" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Устанавливаю пакеты: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# "ru_RU.UTF-8" is listed by locale -a as "ru_RU.utf8".
missing_locales=()
for l in "${TEST_LOCALES[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing_locales+=("$l")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
    echo "Создаю локали: ${missing_locales[*]}"
    for l in "${missing_locales[@]}"; do
        $SUDO sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
        grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    done
    $SUDO locale-gen >/dev/null
fi
