#!/usr/bin/env bash
# Runs one of the Blender tests in Blender 3.4 in background mode, with a
# configuration and a work folder of its own (so runs may overlap), with
# corvane-bake as CORVANE_BAKE and the add-on zipped as a user installs it.
# Usage: run_blender_test.sh SOURCE_DIR CORVANE_BAKE TEST.py [ARGS...]
# Exits 77 (skipped) with the reason when Blender is not installed.
set -euo pipefail
source_dir=$1 bake=$2 script=$3
shift 3
if ! command -v blender >/dev/null 2>&1; then
  echo "skipped: Blender is not installed (tools/install-deps test installs Debian's blender)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/files"
(cd "$source_dir/integrations/blender" && python3 -c 'import shutil, sys; shutil.make_archive(sys.argv[1], "zip", ".", "corvane_blender")' "$work/corvane_blender")
export HOME="$work/home" BLENDER_USER_CONFIG="$work/home/config" BLENDER_USER_SCRIPTS="$work/home/scripts"
export CORVANE_BAKE="$bake" XDG_RUNTIME_DIR="$work/home"
log="$work/blender.log"
status=0
blender -b --factory-startup --python-exit-code 1 --python "$script" -- "$work/corvane_blender.zip" "$work/files" "$@" >"$log" 2>&1 || status=$?
grep -E '^(ok|FAIL|skipped|upper|Node Wrangler|[0-9]+ failed|.*test passed)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "Blender exited with $status; its output:"
  tail -n 40 "$log"
  exit 1
fi
# Keep the render where a person can look at it, when asked to.
if [ -n "${CORVANE_KEEP_RENDER:-}" ] && [ -f "$work/files/render.png" ]; then cp "$work/files/render.png" "$CORVANE_KEEP_RENDER"; fi
