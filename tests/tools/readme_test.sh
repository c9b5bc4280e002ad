#!/usr/bin/env bash
# The README tells artists what the program does today: its formats line is
# the codec's list, its file names are the baker's and its settings file reads.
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

[ "$failures" -eq 0 ] || exit 1
echo "4 passed, 0 failed"
