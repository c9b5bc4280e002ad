#!/usr/bin/env bash
# Material files as the tools artists use read them: corvane-bake writes
# glTF and USD materials under several namings; the Khronos validator and
# three.js (tests/readers/*.mjs, from build/node-tools) check every one, and
# Blender 3.4's importer wires the glTF's textures.
# Usage: readers_test.sh SOURCE_DIR BUILD_DIR CORVANE_BAKE IMAGE
# Exits 77 (skipped) with the reason when node or the npm packages are missing.
set -euo pipefail
source_dir=$1 build_dir=$2 bake=$3 image=$4
tools="$build_dir/node-tools/node_modules"
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (tools/install-deps test installs it)"
  exit 77
fi
if [ ! -d "$tools/gltf-validator" ] || [ ! -d "$tools/three" ]; then
  echo "skipped: the npm packages are not in $build_dir/node-tools (tools/install-node-tools installs them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The checks resolve their packages beside themselves.
mkdir -p "$work/checks"
cp "$source_dir"/tests/readers/*.mjs "$work/checks/"
ln -s "$tools" "$work/checks/node_modules"
cp "$image" "$work/brick.png"

failures=0 passed=0
check() {
  local what=$1
  shift
  if "$@" >"$work/out.log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    cat "$work/out.log"
    failures=$((failures + 1))
  fi
}

run=0
while IFS='|' read -r label options gltf usd; do
  run=$((run + 1))
  out="$work/run$run"
  # shellcheck disable=SC2086
  if ! "$bake" -q --material gltf --material usd $options -o "$out" "$work/brick.png"; then
    echo "FAIL: $label: corvane-bake refused"
    failures=$((failures + 1))
    continue
  fi
  check "$label: $gltf (validator, three.js)" node "$work/checks/check_gltf.mjs" "$out/$gltf"
  check "$label: $usd (three.js USDZLoader)" node "$work/checks/check_usd.mjs" "$out/$usd"
  if [ "$run" -le 2 ]; then
    if command -v blender >/dev/null 2>&1; then
      check "$label: $gltf (Blender's importer)" bash "$source_dir/tests/blender/run_blender_test.sh" "$source_dir" "$bake" \
        "$source_dir/tests/readers/blender_import.py" "$out/$gltf"
    else
      echo "skipped: Blender's import of $gltf (Blender is not installed)"
    fi
  fi
done <<'RUNS'
plain names|--naming plain|material.gltf|material.usda
a DirectX bake under engine names, with its OpenGL twin|--naming engine --set normal.directXGreen=true|brick.gltf|brick.usda
Poly Haven|--naming polyhaven|brick.gltf|brick.usda
ambientCG|--naming ambientcg|brick.gltf|brick.usda
Unreal|--naming unreal|brick.gltf|brick.usda
a pattern of ones own|--name T_{source}-{map}|brick.gltf|brick.usda
normal and height alone: no packed file is faked|-k normal -k height --name {source}_{suffix}|brick.gltf|brick.usda
RUNS
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
