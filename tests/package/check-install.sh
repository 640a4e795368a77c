#!/usr/bin/env bash
# An installation as a package makes it: a staged install (DESTDIR) that writes nothing outside its staging root and
# lists every file in its manifest, a valid desktop entry and AppStream description, and a Debian package whose
# executable is stripped.
# Usage: check-install.sh <build folder> <scratch folder>
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SCRATCH=$2
SKIP=77

for tool in desktop-file-validate appstreamcli cpack dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (scripts/install-deps.sh installs it)"
        exit $SKIP
    fi
done

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A prefix of its own, so that anything written to the live prefix instead of the staging root shows.
PREFIX=/opt/koltra-install-check-$$
STAGE=$SCRATCH/stage
live_before=$(find /usr /opt \( -name '*koltra*' -o -name 'ru.brevant.*' \) 2>/dev/null | sort)
DESTDIR=$STAGE cmake --install "$BUILD" --prefix "$PREFIX" --strip >"$SCRATCH/install.log"
live_after=$(find /usr /opt \( -name '*koltra*' -o -name 'ru.brevant.*' \) 2>/dev/null | sort)
[ ! -e "$PREFIX" ] || fail "the install wrote into the live prefix $PREFIX"
[ "$live_before" = "$live_after" ] || fail "the install changed the live system: $(diff <(echo "$live_before") <(echo "$live_after"))"

ROOT=$STAGE$PREFIX
expected=(
    bin/koltra
    share/koltra/Koltra.html share/koltra/Instruct.rtf share/koltra/Templates/Koltra.xlt
    share/koltra/DB/DB.DAT share/koltra/DB/Group.DAT share/koltra/DB/User.DAT share/koltra/DB/Test.DAT
    share/koltra/DB/Pairs.DAT
    share/applications/ru.brevant.koltra.desktop
    share/icons/hicolor/scalable/apps/ru.brevant.koltra.svg
    share/metainfo/ru.brevant.koltra.metainfo.xml
    share/man/man1/koltra.1.gz
)
for f in "${expected[@]}"; do
    [ -f "$ROOT/$f" ] || fail "not installed: $f"
done
staged=$(cd "$STAGE" && find . -type f | sed 's|^\.||' | sort)
manifest=$(sed "s|^$STAGE||" "$BUILD/install_manifest.txt" | sort)
[ "$staged" = "$manifest" ] || fail "staged files and install_manifest.txt differ: $(diff <(echo "$staged") <(echo "$manifest"))"
[ "$(echo "$staged" | wc -l)" -eq ${#expected[@]} ] || fail "unexpected files installed: $staged"
file "$ROOT/bin/koltra" | grep -q ', stripped' || fail "the installed executable is not stripped: $(file "$ROOT/bin/koltra")"
for f in "$ROOT"/share/koltra/DB/*.DAT; do
    [ "$(head -c 15 "$f")" = "SQLite format 3" ] || fail "not a table file: $f"
done

desktop-file-validate "$ROOT/share/applications/ru.brevant.koltra.desktop"
appstreamcli validate --no-net --pedantic "$ROOT/share/metainfo/ru.brevant.koltra.metainfo.xml"

# The Debian package.
(cd "$SCRATCH" && cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/package" >"$SCRATCH/cpack.log") \
    || { cat "$SCRATCH/cpack.log"; fail "cpack"; }
deb=$(ls "$SCRATCH"/package/koltra_*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
dpkg-deb -c "$deb" | tee "$SCRATCH/contents.txt"
for f in "${expected[@]}"; do
    grep -q " \./usr/$f\$" "$SCRATCH/contents.txt" || fail "not in the package: /usr/$f"
done
dpkg-deb -I "$deb"
for field in "Package:koltra" "Section:science" "Version:1.0"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "control field ${field%%:*}"
done
[ "$(dpkg-deb -f "$deb" Description | head -n 1)" = "group development assessment (the Laspen method)" ] \
    || fail "Description: $(dpkg-deb -f "$deb" Description | head -n 1)"
[ "$(dpkg-deb -f "$deb" Description | awk 'length > 80' | wc -l)" -eq 0 ] || fail "Description lines over 80 columns"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6widgets6 libqt6httpserver6 libsqlite3-0 libxlsxwriter4 libzip4 libqrencode4 libicu72 \
           qt6-qpa-plugins libqt6svg6 qt6-translations-l10n fonts-dejavu-core; do
    [[ ",$depends," =~ [,\ ]$dep[\ ,] ]] || fail "Depends lacks $dep: $depends"
done
dpkg-deb -x "$deb" "$SCRATCH/unpacked"
file "$SCRATCH/unpacked/usr/bin/koltra" | tee /dev/stderr | grep -q ', stripped' || fail "the packaged executable is not stripped"
echo "OK"
