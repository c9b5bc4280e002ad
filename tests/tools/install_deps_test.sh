#!/usr/bin/env bash
# tools/install-deps as a user without root: the fake commands stand for what a
# test cannot be (a non-root id, missing packages, sudo's answers, apt itself).
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# A private copy of the script, so its log lands in $work/build.
mkdir -p "$work/tree/tools"
cp "$source_dir/tools/install-deps" "$work/tree/tools/"

# Every command of the system except sudo; fakes added per case on top.
system_bin="$work/system-bin"
mkdir -p "$system_bin"
for dir in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
  [ -d "$dir" ] || continue
  ln -s -t "$system_bin" "$dir"/* 2>/dev/null || true  # the first directory wins, as on PATH
done
rm -f "$system_bin/sudo"

# Fakes: `id -u` says 1000; dpkg-query reports the packages in $MISSING as
# absent; apt-get logs its arguments and chats like apt, failing on demand;
# sudo either refuses (-v fails) or runs the command.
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
for i in $(seq 1 50); do echo "Unpacking package $i ..."; done
[ "$1" = install ] && [ -n "${APT_FAILS:-}" ] && { echo "E: Unable to locate package"; exit 100; }
exit 0
FAKE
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
  "no sudo|none|xauth qt6-wayland|no|1|sudo is not installed;  su -c 'apt-get update && apt-get install -y --no-install-recommends xauth qt6-wayland'|no"
  "sudo refuses|refuses|file|no|1|Asking for sudo to install 1 package: file;  su -c 'apt-get update && apt-get install -y --no-install-recommends file'|no"
  "sudo allows|allows|xauth file|no|0|Asking for sudo;Updating the package lists…;Installing 2 packages: xauth file…;log: $work/tree/build/install-deps.log|yes"
  "apt fails|allows|file|yes|1|Failed: Installing 1 package: file…;$work/tree/build/install-deps.log;E: Unable to locate package|yes"
)

for row in "${cases[@]}"; do
  IFS='|' read -r case_name sudo_mode missing apt_fails want_status want_lines want_apt <<<"$row"
  bin="$work/fake-$sudo_mode"
  rm -rf "$bin" "$work/tree/build" "$work/apt-calls"
  make_fakes "$bin" "$sudo_mode"
  set +e
  output="$(env -i HOME="$work" PATH="$bin:$system_bin" MISSING="$missing" APT_CALLS="$work/apt-calls" \
    APT_FAILS="$([ "$apt_fails" = yes ] && echo 1)" bash "$work/tree/tools/install-deps" </dev/null 2>&1)"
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
  else
    [ ! -e "$work/apt-calls" ] || fail "apt-get ran: $(cat "$work/apt-calls")"
  fi
  [ "$case_name" = "nothing missing" ] && [ -n "$output" ] && fail "printed when nothing was missing: $output"
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "${#cases[@]} passed, 0 failed"
