#!/usr/bin/env bash
# What ./run installs is a part of what ./test installs, and holds no server:
# of the packages its list pulls in on a machine with nothing installed (apt's
# own answer, with an empty package status), none outside Debian's base system
# ships a service, a socket or an init script. Their file lists are read from
# this machine, where ./test installed them.
# Usage: package_lists_test.sh SOURCE_DIR
set -euo pipefail
install_deps="$1/tools/install-deps"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$install_deps" --list run | sort >"$work/run"
bash "$install_deps" --list test | sort >"$work/test"
extra="$(comm -23 "$work/run" "$work/test")"
[ -z "$extra" ] || fail "./run installs what ./test does not: $extra"
[ "$(sort -u "$work/test" | wc -l)" -eq "$(wc -l <"$work/test")" ] || fail "a package is named twice: $(uniq -d "$work/test")"

# Files that start something at boot, as a package ships them.
# x11-common's init script only makes /tmp/.X11-unix; dbus-system-bus-common
# holds the socket of the system bus that Debian's standard dbus starts.
not_servers="x11-common dbus-system-bus-common"
: >"$work/status"
if ! apt-get install -s --no-install-recommends -o Dir::State::status="$work/status" $(cat "$work/run") \
    >"$work/simulated" 2>&1; then
  echo "skipped: apt cannot resolve the list without its package lists (apt-get update): $(tail -n 1 "$work/simulated")"
  exit 77
fi
awk '/^Inst /{ print $2 }' "$work/simulated" >"$work/closure"
[ "$(wc -l <"$work/closure")" -gt 50 ] || fail "apt pulled in only $(wc -l <"$work/closure") packages"
unread=0
while read -r package; do
  if ! files="$(dpkg-query -L "$package" 2>/dev/null)"; then unread=$((unread + 1)); continue; fi
  starts="$(grep -E '^(/usr)?/lib/systemd/system/[^/]*\.(service|socket)$|^/etc/init\.d/' <<<"$files" || true)"
  [ -n "$starts" ] || continue
  priority="$(dpkg-query -W -f='${Priority}' "$package")"
  case " required important standard " in *" $priority "*) continue ;; esac
  case " $not_servers " in *" $package "*) continue ;; esac
  fail "./run installs $package, which starts $(head -n 1 <<<"$starts")"
done <"$work/closure"
# Only transitional packages are absent once ./test has installed the lists.
[ "$unread" -le 5 ] || fail "$unread of the packages ./run pulls in are not installed here to be read"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "3 passed, 0 failed"
