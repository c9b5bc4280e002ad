#!/usr/bin/env bash
# tools/install-deps as a user without root: the fake commands stand for what a
# test cannot be (a non-root id, missing packages, sudo's answers, apt itself,
# a package whose install enables a service). The files an install touches
# (policy-rc.d, the enablement links) lie under a private root.
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# A private copy of the script, so its log lands in $work/build.
mkdir -p "$work/tree/tools/lib"
cp "$source_dir/tools/install-deps" "$work/tree/tools/"
cp "$source_dir/tools/lib/apt-install" "$source_dir/tools/lib/apt-progress" "$work/tree/tools/lib/"
apt_root="$work/apt-root"

# Every command of the system except sudo; fakes added per case on top.
system_bin="$work/system-bin"
mkdir -p "$system_bin"
for dir in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
  [ -d "$dir" ] || continue
  ln -s -t "$system_bin" "$dir"/* 2>/dev/null || true  # the first directory wins, as on PATH
done
rm -f "$system_bin/sudo"

# Fakes: `id -u` says 1000; dpkg-query reports the packages in $MISSING as
# absent; apt-get logs its arguments and chats like apt, failing on demand, and
# its install asks policy-rc.d whether it may start a service (logging the
# answer) and enables one, as openssh-server's does; deb-systemd-helper logs
# what it is asked; sudo either refuses (-v fails) or runs the command.
make_fakes() {
  local bin=$1 sudo_mode=$2
  mkdir -p "$bin"
  printf '#!/bin/bash\n[ "$1" = -u ] && { echo 1000; exit 0; }\nexec %s "$@"\n' "$(command -v id)" >"$bin/id"
  cat >"$bin/dpkg-query" <<'FAKE'
#!/bin/bash
for p in $MISSING; do [ "$p" = "${!#}" ] && { echo -n 'unknown ok not-installed'; exit 0; }; done
echo -n 'install ok installed'
FAKE
  cat >"$bin/apt-get" <<'FAKE'
#!/bin/bash
echo "apt-get $*" >>"$APT_CALLS"
[ "$1" = install ] || exit 0
echo "0 upgraded, 50 newly installed, 0 to remove and 0 not upgraded."
for i in $(seq 1 50); do echo "Unpacking package $i ..."; done
[ -n "${APT_FAILS:-}" ] && { echo "E: Unable to locate package"; exit 100; }
"$CORVANE_APT_ROOT/usr/sbin/policy-rc.d" ssh start
echo "policy-rc.d: $?" >>"$APT_CALLS"
mkdir -p "$CORVANE_APT_ROOT/etc/systemd/system/multi-user.target.wants"
ln -sf /lib/systemd/system/ssh.service "$CORVANE_APT_ROOT/etc/systemd/system/multi-user.target.wants/ssh.service"
for i in $(seq 1 50); do echo "Setting up package $i ..."; done
exit 0
FAKE
  printf '#!/bin/bash\necho "deb-systemd-helper $*" >>"$APT_CALLS"\n[ "$1" = disable ] && rm -f "$CORVANE_APT_ROOT"/etc/systemd/system/*/"$2"\nexit 0\n' >"$bin/deb-systemd-helper"
  case $sudo_mode in
    none) ;;
    refuses) printf '#!/bin/bash\necho "plain is not in the sudoers file." >&2\nexit 1\n' >"$bin/sudo" ;;
    allows) printf '#!/bin/bash\n[ "$1" = -v ] && exit 0\nexec "$@"\n' >"$bin/sudo" ;;
  esac
  chmod +x "$bin"/*
}

# name | sudo | missing packages | apt fails | expected exit | expected stdout/stderr lines (grep -F, ';' separated) | apt runs
cases=(
  "nothing missing|none||no|0||no"
  "no sudo|none|xauth qt6-wayland|no|1|sudo is not installed;  su -c 'apt-get update && apt-get install -y --no-install-recommends qt6-wayland xauth'|no"
  "sudo refuses|refuses|file|no|1|Asking for sudo to install 1 package: file;  su -c 'apt-get update && apt-get install -y --no-install-recommends file'|no"
  "sudo allows|allows|xauth file|no|0|Asking for sudo;Installing 2 packages: xauth file;Updating the package lists…;Installing: unpacking 50 of 50 packages;Installing: setting up 50 of 50 packages;Left disabled, as before the install: ssh.service;log: $work/tree/build/install-deps.log|yes"
  "apt fails|allows|file|yes|1|The install failed;$work/tree/build/install-deps.log;E: Unable to locate package|yes"
)

for row in "${cases[@]}"; do
  IFS='|' read -r case_name sudo_mode missing apt_fails want_status want_lines want_apt <<<"$row"
  bin="$work/fake-$sudo_mode"
  rm -rf "$bin" "$work/tree/build" "$work/apt-calls" "$apt_root"
  make_fakes "$bin" "$sudo_mode"
  set +e
  output="$(env -i HOME="$work" PATH="$bin:$system_bin" MISSING="$missing" APT_CALLS="$work/apt-calls" \
    CORVANE_APT_ROOT="$apt_root" APT_FAILS="$([ "$apt_fails" = yes ] && echo 1)" \
    bash "$work/tree/tools/install-deps" test </dev/null 2>&1)"
  status=$?
  set -e
  [ "$status" -eq "$want_status" ] || fail "exit $status, expected $want_status; output: $output"
  IFS=';' read -ra lines <<<"$want_lines"
  for line in "${lines[@]}"; do
    grep -qF -- "$line" <<<"$output" || fail "no line with \"$line\" in: $output"
  done
  # apt's own chatter stays in the log; only a failure shows the log's end.
  if [ "$want_status" -eq 0 ] && grep -q 'Unpacking package' <<<"$output"; then fail "apt output reached the terminal"; fi
  if [ "$want_apt" = yes ]; then
    [ -s "$work/apt-calls" ] || fail "apt-get never ran"
    grep -q 'Unpacking package 50' "$work/tree/build/install-deps.log" || fail "apt output missing from the log"
    # No service may start during the install, and none stays enabled after it.
    [ ! -e "$apt_root/usr/sbin/policy-rc.d" ] || fail "policy-rc.d left behind"
    if [ "$apt_fails" = no ]; then
      grep -qx 'policy-rc.d: 101' "$work/apt-calls" || fail "starts were not denied: $(cat "$work/apt-calls")"
      grep -qx 'deb-systemd-helper disable ssh.service' "$work/apt-calls" || fail "ssh.service not disabled: $(cat "$work/apt-calls")"
      [ -z "$(find "$apt_root/etc/systemd/system" -type l)" ] || fail "a unit is still enabled"
    fi
  else
    [ ! -e "$work/apt-calls" ] || fail "apt-get ran: $(cat "$work/apt-calls")"
  fi
  [ "$case_name" = "nothing missing" ] && [ -n "$output" ] && fail "printed when nothing was missing: $output"
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "${#cases[@]} passed, 0 failed"
