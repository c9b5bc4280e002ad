#!/usr/bin/env bash
# A batch over several machines as the README shows it: GNU parallel hands
# each ssh host its shard of the inputs. The two "hosts" are OpenSSH servers
# started here on loopback addresses with key authentication, and stopped at
# the end; they share this machine's files as farm nodes share a network
# folder. Then a batch cut short is finished by --update, and the README's
# farm recipes run as written, with /shared standing for a folder here.
# Usage: farm_test.sh CORVANE_BAKE SOURCE_PNG README
set -euo pipefail
bake=$(realpath "$1")
source_png=$(realpath "$2")
readme=$(realpath "$3")
for tool in /usr/sbin/sshd ssh ssh-keygen parallel; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps test installs it)"; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Keys: one for the hosts, one for the user; the user's is the only way in.
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"
# sshd started by root wants its privilege separation folder.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd

hosts=(127.0.0.2 127.0.0.3)
: >"$work/ssh_config"
: >"$work/known_hosts"
: >"$work/sshlogins"
start_host() {
  local n=$1 address=$2 port
  for attempt in 1 2 3 4 5; do
    port=$((20000 + (RANDOM % 30000)))
    cat >"$work/sshd_$n.conf" <<EOF
ListenAddress $address:$port
HostKey $work/host_key
PidFile $work/sshd_$n.pid
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
SetEnv PATH=$(dirname "$bake"):/usr/local/bin:/usr/bin:/bin
EOF
    /usr/sbin/sshd -D -e -f "$work/sshd_$n.conf" 2>"$work/sshd_$n.log" &
    local pid=$!
    # Up once the port answers, within a few seconds.
    for _ in $(seq 1 50); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if (exec 3<>"/dev/tcp/$address/$port") 2>/dev/null; then
        pids+=("$pid")
        # The README's hosts: render1 and render2, and render3 a second login to the first.
        printf 'Host node%s render%s%s\n  HostName %s\n  Port %s\n  User %s\n  IdentityFile %s\n  IdentitiesOnly yes\n  UserKnownHostsFile %s\n  StrictHostKeyChecking yes\n  BatchMode yes\n  ConnectTimeout 10\n' \
          "$n" "$n" "$([ "$n" -eq 1 ] && echo ' render3')" "$address" "$port" "$(id -un)" "$work/user_key" "$work/known_hosts" >>"$work/ssh_config"
        echo "[$address]:$port $(cat "$work/host_key.pub")" >>"$work/known_hosts"
        echo "1/node$n" >>"$work/sshlogins"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "FAIL: sshd did not start on $address"; cat "$work/sshd_$n.log"; exit 1
}
for i in "${!hosts[@]}"; do start_host "$((i + 1))" "${hosts[$i]}"; done
ssh=(ssh -F "$work/ssh_config")
for n in 1 2; do
  [ "$(timeout 30 "${ssh[@]}" "node$n" echo up)" = up ] || fail "ssh to node$n: $(cat "$work/sshd_$n.log")"
done

# A few dozen inputs; the shard rule reads names, so copies serve.
mkdir -p "$work/library"
for i in $(seq -w 1 36); do cp "$source_png" "$work/library/tile_$i.png"; done
expected=$(cd "$work/library" && for f in tile_*.png; do echo "${f%.png}_height.png"; done | sort)

# One shard per host; each host writes its own report.
run_farm() {
  timeout 120 parallel --sshloginfile "$work/sshlogins" --ssh "ssh -F $work/ssh_config" --joblog "$work/joblog" \
    "$bake" -q -u -k height --flat --name "'{source}_{suffix}'" --shard {}/2 --report "$work/report-{}.jsonl" \
    -o "$work/maps" "$work/library/*.png" ::: 0 1
}
run_farm || fail "the farm run failed"
# Both hosts took a shard.
used=$(awk 'NR > 1 { print $2 }' "$work/joblog" | sort -u | tr '\n' ' ')
[ "$used" = "node1 node2 " ] || fail "hosts used: '$used'"
present=$(ls "$work/maps" | sort)
[ "$present" = "$expected" ] || fail "outputs differ from one per input: $(diff <(echo "$expected") <(echo "$present") | head -5)"
# Every input in exactly one report, baked.
baked=$(cat "$work"/report-*.jsonl | grep -c '"status":"baked"' || true)
lines=$(cat "$work"/report-*.jsonl | wc -l)
[ "$baked" -eq 36 ] && [ "$lines" -eq 36 ] || fail "reports hold $lines lines, $baked baked; expected 36 each"

# Cut short: the maps of a few inputs never got written (each file lands
# whole or not at all), and one source changed since. --update bakes just those.
rm "$work/maps/tile_03_height.png" "$work/maps/tile_17_height.png" "$work/maps/tile_30_height.png"
touch -d '+1 hour' "$work/library/tile_22.png"
run_farm || fail "the update run failed"
present=$(ls "$work/maps" | sort)
[ "$present" = "$expected" ] || fail "after --update the outputs differ: $(diff <(echo "$expected") <(echo "$present") | head -5)"
rebaked=$(cat "$work"/report-*.jsonl | grep '"status":"baked"' | grep -o 'tile_[0-9]*\.png' | sort | tr '\n' ' ')
[ "$rebaked" = "tile_03.png tile_17.png tile_22.png tile_30.png " ] || fail "rebaked: '$rebaked'"
current=$(cat "$work"/report-*.jsonl | grep -c '"status":"up to date"' || true)
[ "$current" -eq 32 ] || fail "$current inputs up to date, expected 32"

# The README's recipes, as written: corvane-bake is on each host's PATH, and
# /shared is a folder of this test.
shared="$work/shared"
mkdir -p "$shared/textures" "$work/client"
cp "$work"/library/*.png "$shared/textures/"
awk '/^```/ { if (!inside) { inside = 1; n++; farm = (previous == "<!-- block: farm -->") } else inside = 0; next }
     inside && farm { print > (dir "/recipe_" n ".sh") }
     $0 != "" { previous = $0 }' dir="$work" "$readme"
recipes=("$work"/recipe_*.sh)
[ ${#recipes[@]} -eq 2 ] || fail "the README has ${#recipes[@]} farm recipes, expected 2"
for recipe in "${recipes[@]}"; do
  sed -i "s|/shared|$shared|g" "$recipe"
  (cd "$work/client" && PARALLEL_SSH="ssh -F $work/ssh_config" timeout 120 bash -euo pipefail "$recipe") \
    >"$work/recipe.log" 2>&1 || fail "the README recipe $(head -n 1 "$recipe") failed: $(cat "$work/recipe.log")"
done
# The shards: every input's six maps in its folder, one report line each in /shared.
folders=$(find "$shared/maps" -mindepth 2 -name '*-map.png' | wc -l)
[ "$folders" -eq $((36 * 6)) ] || fail "the shard recipe wrote $folders maps, expected $((36 * 6))"
lines=$(cat "$shared"/report-{0,1,2}.jsonl 2>/dev/null | wc -l)
[ "$lines" -eq 36 ] || fail "the reports in /shared hold $lines lines, expected 36"
# The batches of files: every input's maps under game engine names, beside each other.
flat=$(find "$shared/maps" -maxdepth 1 -name 'tile_*_*.png' | wc -l)
[ "$flat" -eq $((36 * 6)) ] || fail "the batch recipe wrote $flat maps, expected $((36 * 6))"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "12 passed, 0 failed"
