#!/usr/bin/env bash
# The README tells artists what the program does today: its formats line is
# the codec's list, its file names are the baker's, its settings file reads
# and its command blocks run as written.
# Usage: readme_test.sh SOURCE_DIR CORVANE_BAKE
set -euo pipefail
readme="$1/README.md"
help="$("$2" --help)"
failures=0

formats="$(sed -n '/^Input formats/,/^$/p' <<<"$help" | tail -n +2 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
listed="$(sed -n '/<!-- formats:/{n;p}' "$readme")"
if [ "$listed" != "$formats" ]; then
  echo "FAIL: the README's formats line (after '<!-- formats: … -->') should read:"
  echo "$formats"
  echo "but reads:"
  echo "$listed"
  failures=$((failures + 1))
fi

for file in $(grep -o '[a-z-]*-map\.png' <<<"$help" | sort -u); do
  grep -qF "\`$file\`" "$readme" || { echo "FAIL: the README never names $file"; failures=$((failures + 1)); }
done

image="$(grep -o '](docs/[^)]*\.png)' "$readme" | head -1 | tr -d '()]')"
file -b "$1/$image" | grep -q '^PNG image data' || { echo "FAIL: the README's picture $image is not a PNG"; failures=$((failures + 1)); }

# The settings file shown is one the baker reads.
sample="$(mktemp -d)"
trap 'rm -rf "$sample"' EXIT
sed -n '/^```json$/,/^```$/p' "$readme" | sed '1d;$d' >"$sample/sample.corvane.json"
if ! "$2" --settings "$sample/sample.corvane.json" --save-settings "$sample/saved.corvane.json"; then
  echo "FAIL: the README's settings file is not one corvane-bake reads"
  failures=$((failures + 1))
fi

# Every fenced block says how it is checked, on the line before it:
# "<!-- block: scratch -->" runs here, in order, in a scratch folder with the
# examples, the baker where ./run builds it and a textures/ folder (a
# subfolder and a text file among the images); "block: farm" runs in the farm
# test over ssh servers; "block: settings" is the settings file read above;
# "block: not run (WHY)" says why not.
blocks="$sample/blocks"
mkdir -p "$blocks"
awk -v dir="$blocks" '
  /^```/ {
    if (!inside) {
      inside = 1; n++
      kind = (previous ~ /^<!-- block: /) ? previous : "unmarked"
      sub(/^<!-- block: /, "", kind); sub(/ -->$/, "", kind)
      split(kind, words, /[ (]/)
      file = sprintf("%s/%02d.%s", dir, n, words[1])
      printf "" > file
      print NR ": " kind > (dir "/index")
    } else { inside = 0; close(file) }
    next
  }
  inside { print > file }
  $0 != "" { previous = $0 }
' "$readme"
for block in "$blocks"/*.unmarked; do
  [ -e "$block" ] || continue
  echo "FAIL: a README block has no <!-- block: … --> line before it: $(head -n 1 "$block")"
  failures=$((failures + 1))
done
scratch="$sample/scratch"
mkdir -p "$scratch/build/cli" "$scratch/textures/more"
ln -s "$(realpath "$2")" "$scratch/build/cli/corvane-bake"
ln -s "$1/assets" "$scratch/assets"
cp "$1/assets/examples/2d/fabric_colour.png" "$scratch/textures/fabric.png"
cp "$1/assets/examples/2d/noise_heightmap.png" "$scratch/textures/more/noise.png"
echo "notes" >"$scratch/textures/notes.txt"
# One shell for them all, as typed into one terminal: the first puts the baker on the PATH.
ran=0
for block in "$blocks"/*.scratch; do
  [ -e "$block" ] || continue
  ran=$((ran + 1))
  printf 'echo "== block %s"\n' "$(basename "$block")"
  cat "$block"
done >"$sample/scratch.sh"
if ! (cd "$scratch" && env -u CDPATH SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_TASK_COUNT=2 \
    bash -euo pipefail "$sample/scratch.sh") >"$sample/block.log" 2>&1; then
  echo "FAIL: a README block fails as written:"
  cat "$sample/block.log"
  failures=$((failures + 1))
fi
[ "$ran" -ge 2 ] || { echo "FAIL: only $ran README blocks run here"; failures=$((failures + 1)); }
# Each block's maps are where the README says.
for folder in maps/brick maps/fabric maps/noise; do
  maps=$(find "$scratch/$folder" -maxdepth 1 -name '*-map.png' 2>/dev/null | wc -l)
  [ "$maps" -eq 6 ] || { echo "FAIL: $folder holds $maps maps, not 6"; failures=$((failures + 1)); }
done
[ ! -e "$scratch/maps/notes" ] || { echo "FAIL: the text file was baked"; failures=$((failures + 1)); }
[ -s "$scratch/report-0.jsonl" ] || { echo "FAIL: the job array's task left no report-0.jsonl"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "$((4 + ran)) passed, 0 failed"
