#!/usr/bin/env bash
# Parse plus mainline replay of the large PGN file, ours against pgn-extract
# checking the same file into /dev/null; single thread, one run, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELMORA_BENCH_BUILD:-build/bench}
bench="$build/bench/bench_pgn"
extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
zst="$root/../shared/testdata/pgn/large/masters-players-a-k.pgn.zst"
[ -x "$bench" ] || { echo "build $bench first (scripts/bench)"; exit 1; }
[ -x "$extract" ] || { echo "pgn-extract not found (Debian package pgn-extract)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zstd -dcq "$zst" > "$work/large.pgn"
size=$(stat -c %s "$work/large.pgn")
cat "$work/large.pgn" > /dev/null # both sides start from the page cache

ours=$(PGN_BENCH_FILE="$work/large.pgn" taskset -c 0 "$bench" --benchmark_filter=BM_ParseAndReplay \
  --benchmark_format=json 2>/dev/null | python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"]/1000.0, int(b["games"]), int(b["plies"]))')
read -r ours_s games plies <<<"$ours"

start=$(date +%s.%N)
taskset -c 0 "$extract" -s -o /dev/null "$work/large.pgn" 2>/dev/null
end=$(date +%s.%N)
theirs_s=$(python3 -c "print($end - $start)")

python3 - "$size" "$ours_s" "$theirs_s" "$games" "$plies" <<'PY'
import sys
size, ours, theirs, games, plies = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
mb = size / 1e6
print(f"large file: {mb:.1f} MB, {games} games, {plies} mainline plies")
print(f"velmora parse+replay : {ours:7.2f} s  {mb/ours:6.1f} MB/s  {games/ours:8.0f} games/s")
print(f"pgn-extract -s       : {theirs:7.2f} s  {mb/theirs:6.1f} MB/s  {games/theirs:8.0f} games/s")
print(f"ratio (pgn-extract / velmora): {theirs/ours:.2f}x (target >= 2x)")
PY
