#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the install rules,
# unpacked into a private root with dpkg -x, and run from there. Its desktop
# entry and metainfo pass the freedesktop validators. Runs under
# tools/with-virtual-display.
# Usage: package_test.sh BUILD_DIR VERSION DESKTOP_ID PRIVATE_LIBDIR MAINTAINER
set -euo pipefail
build=$1
version=$2
id=$3
libdir=$4
maintainer=$5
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
  "usr/$libdir/libcorvane-app.so"
  usr/share/man/man1/corvane.1.gz
  usr/share/man/man1/corvane-bake.1.gz
  usr/share/doc/corvane/copyright
  usr/share/doc/corvane/changelog.gz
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
readelf -d "$root/usr/bin/corvane" | grep -qF "[\$ORIGIN/../$libdir]" ||
  fail "host RPATH: $(readelf -d "$root/usr/bin/corvane" | grep PATH)"
output="$("$root/usr/bin/corvane" --check-display 2>&1)" || fail "the unpacked host does not start: $output"

# The desktop entry and the metainfo, as desktops and software centres read them.
entry="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Icon=$id" "$entry" || fail "entry's icon is not $id"
grep -q '^Exec=corvane ' "$entry" || fail "entry does not start corvane"
# Every format corvane-bake lists gets at least one of its MIME types in the
# entry, as the codec's table gives them, and the entry names no other.
listed="$(grep '^MimeType=' "$entry" | sed 's/^MimeType=//' | tr ';' '\n' | sed '/^$/d' | sort)"
formats="$("$build/cli/corvane-bake" --help | sed -n '/^Input formats/,/^$/p' | tail -n +2 | tr -s ' \n' ' ' | sed 's/, /\n/g; s/^ //; s/ $//')"
"$build/desktop/corvane_make_desktop_files" mime-types >"$work/mime-types" 2>/dev/null
while IFS= read -r format; do
  types="$(sed -n "s/^$format: //p" "$work/mime-types")"
  [ -n "$types" ] || { fail "the entry gives $format no MIME type"; continue; }
  for type in ${types//;/ }; do grep -qx "$type" <<<"$listed" || fail "entry's MimeType lacks $type ($format)"; done
done <<<"$formats"
[ "$(sed 's/^[^:]*: //' "$work/mime-types" | tr ';' '\n' | sort -u)" = "$(sort -u <<<"$listed")" ] ||
  fail "entry's MimeType holds types of no format: $listed"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$work/appstream.log")"

# Policy: one maintainer from the build, no maintainer scripts (the private
# library needs no ldconfig), manual pages that man reads, and no error from
# lintian (its warnings are printed for the log).
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer), expected $maintainer"
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script: $(cat "$work/control/$script")"
done
for page in corvane corvane-bake; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH \"\?${page^^}" || fail "$page.1 has no manual page header"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q -- "$page" || fail "$page.1 does not name $page"
done
zcat "$root/usr/share/man/man1/corvane-bake.1.gz" | grep -q -- 'shard' || fail "corvane-bake.1 lacks the options of --help"
# corvane-bake's manual reads at 80 columns: every field and preset on a
# line whole, no word broken at a line's end.
page="$(MANWIDTH=80 man -l "$root/usr/share/man/man1/corvane-bake.1.gz" 2>/dev/null)"
for term in $("$build/cli/corvane-bake" --help | sed -n '/^What the fields do:/,/^$/p' | awk 'NR > 1 && NF { print $1 }') \
            Soft Balanced; do
  grep -qE "(^| |\")$term(\"| |$)" <<<"$page" || fail "corvane-bake.1 at 80 columns never shows $term whole"
done
! grep -q '[[:alpha:]]‐$' <<<"$page" || fail "corvane-bake.1 breaks a word: $(grep '[[:alpha:]]‐$' <<<"$page" | head -n 1)"
# The window's manual gives the usage --help gives.
usage="$("$build/host/corvane" --help | sed -n 's/^Usage: //p')"
synopsis="$(MANWIDTH=80 man -l "$root/usr/share/man/man1/corvane.1.gz" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p}' | sed 's/^ *//')"
[ "$usage" = "$synopsis" ] || fail "corvane.1's synopsis '$synopsis' is not --help's usage '$usage'"
# The licence, where a user and a software centre look for it.
grep -qx 'License: Apache-2.0' "$root/usr/share/doc/corvane/copyright" || fail "the copyright file does not give Apache-2.0"
grep -q '<project_license>Apache-2.0</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names no project licence"
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors: $(grep '^E:' "$work/lintian.log")"
  cat "$work/lintian.log"
else
  fail "lintian is missing (tools/install-deps test installs it)"
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "2 passed, 0 failed"
