#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the install rules,
# unpacked into a private root with dpkg -x, and run from there. Its desktop
# entry and metainfo pass the freedesktop validators. Runs under
# tools/with-virtual-display.
# Usage: package_test.sh BUILD_DIR VERSION DESKTOP_ID
set -euo pipefail
build=$1
version=$2
id=$3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
debs=("$work"/packages/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root="$work/root"
dpkg -x "$deb" "$root"

# The package's fields.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), expected $version"
for dependency in libqt6widgets6 libqt6svg6 qt6-image-formats-plugins; do
  dpkg-deb -f "$deb" Depends | grep -q "$dependency" || fail "Depends lacks $dependency: $(dpkg-deb -f "$deb" Depends)"
done

# Every file a desktop and a user need, at the place they look.
expected=(
  usr/bin/corvane
  usr/bin/corvane-bake
  usr/lib/corvane/libcorvane-app.so
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/doc/corvane/LICENSE-Inter.txt
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "missing $file"
done
for size in 16 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file -b "$png" 2>&1)"
done

# The programs run from the unpacked root: the host finds its library through
# its relative RPATH, never the build tree.
[ "$("$root/usr/bin/corvane-bake" --version)" = "corvane-bake $version" ] ||
  fail "corvane-bake --version: $("$root/usr/bin/corvane-bake" --version 2>&1)"
readelf -d "$root/usr/bin/corvane" | grep -q 'R.*PATH.*\[\$ORIGIN/\.\./lib/corvane\]' ||
  fail "host RPATH: $(readelf -d "$root/usr/bin/corvane" | grep PATH)"
output="$("$root/usr/bin/corvane" --check-display 2>&1)" || fail "the unpacked host does not start: $output"

# The desktop entry and the metainfo, as desktops and software centres read them.
entry="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Icon=$id" "$entry" || fail "entry's icon is not $id"
grep -q '^Exec=corvane ' "$entry" || fail "entry does not start corvane"
for type in image/png image/jpeg image/tiff; do
  grep '^MimeType=' "$entry" | tr '=;' '\n\n' | grep -qx "$type" || fail "entry's MimeType lacks $type"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$work/appstream.log")"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "1 passed, 0 failed"
