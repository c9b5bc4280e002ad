#!/usr/bin/env bash
# The display check of the host and of ./run: a display that is not there is
# named on one line (./run adds where to go instead); the test's own virtual
# display passes. Runs under tools/with-virtual-display.
# Usage: display_check_test.sh SOURCE_DIR HOST_PROGRAM
set -euo pipefail
source_dir=$1
host="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
skipped=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }
good_display=${DISPLAY:-}  # the virtual display ctest runs under, if any

# ./run in a private tree whose install and build steps are no-ops, starting the real host.
mkdir -p "$work/tree/tools" "$work/tree/build/host"
cp "$source_dir/run" "$work/tree/"
printf '#!/bin/bash\nexit 0\n' >"$work/tree/tools/install-deps"
printf '#!/bin/bash\nexit 0\n' >"$work/tree/tools/build"
chmod +x "$work/tree/tools/"*
ln -s "$host" "$work/tree/build/host/corvane"

# name | command | DISPLAY | WAYLAND_DISPLAY | expected exit | expected text (grep -F, ';' separated)
cases=(
  "help without a display|help|||0|Usage: corvane [options] [file]"
  "version without a display|version|||0|corvane 1."
  "a mistyped option|bogus|||1|corvane: unknown option 'bogus'; see corvane --help"
  "missing X11 display|host|:4093||1|corvane: cannot connect to the X11 display \":4093\""
  "missing Wayland display|host||corvane-test-none|1|cannot connect to the Wayland display \"corvane-test-none\""
  "Wayland display without a runtime folder|host-no-runtime||wayland-9|1|corvane: cannot connect to the Wayland display \"wayland-9\" (XDG_RUNTIME_DIR is not set)"
  "virtual display|host|$good_display||0|"
  "run without any display|run|||1|no display;build/cli/corvane-bake --help;tools/with-virtual-display ./run"
  "run with a missing display|run|:4093||1|cannot connect to the X11 display \":4093\";tools/with-virtual-display ./run;build/cli/corvane-bake"
)

for row in "${cases[@]}"; do
  IFS='|' read -r case_name what display wayland want_status want_text <<<"$row"
  if [ "$case_name" = "virtual display" ] && [ -z "$good_display" ]; then
    echo "skipped [$case_name]: no display to connect to"
    skipped=$((skipped + 1))
    continue
  fi
  case "$what" in
    host | host-no-runtime) command=("$host" --check-display) ;;
    bogus) command=("$host" --bogus) ;;
    help) command=("$host" --help) ;;
    version) command=("$host" --version) ;;
    run) command=("$work/tree/run") ;;
  esac
  set +e
  runtime=(XDG_RUNTIME_DIR="$work")
  [ "$what" != host-no-runtime ] || runtime=()
  output="$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ${display:+DISPLAY=$display} ${wayland:+WAYLAND_DISPLAY=$wayland} \
    "${runtime[@]}" "${command[@]}" 2>&1 </dev/null)"
  status=$?
  set -e
  [ "$status" -eq "$want_status" ] || fail "exit $status, expected $want_status; output: $output"
  if [ "$want_status" -ne 0 ] && [ "$(wc -l <<<"$output")" -ne 1 ]; then fail "not one line: $output"; fi
  IFS=';' read -ra texts <<<"$want_text"
  for text in "${texts[@]}"; do
    grep -qF -- "$text" <<<"$output" || fail "no \"$text\" in: $output"
  done
done

# ./run FILE takes FILE from the folder it was typed in, not from the tree's.
case_name="run with a file named from another folder"
if [ -n "$good_display" ]; then
  mkdir -p "$work/elsewhere"
  cp "$source_dir/assets/examples/2d/brick_colour.png" "$work/elsewhere/mine.png"
  # XDG_RUNTIME_DIR unset, as over ssh: nothing is said about it.
  output="$(cd "$work/elsewhere" && env -u XDG_RUNTIME_DIR CORVANE_REPORT_WINDOW=1 CORVANE_CLOSE_AFTER_MS=1500 \
    "$work/tree/run" mine.png 2>&1 </dev/null || true)"
  grep -qF "source mine.png" <<<"$output" || fail "the window did not open mine.png: $output"
  [ "$(grep -c "XDG_RUNTIME_DIR" <<<"$output")" -eq 0 ] || fail "a runtime-folder warning: $output"
else
  echo "skipped [$case_name]: no display to connect to"
  skipped=$((skipped + 1))
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "$((${#cases[@]} + 1 - skipped)) passed, 0 failed, $skipped skipped"
