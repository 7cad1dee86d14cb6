#!/usr/bin/env bash
# Parse plus mainline replay of the large PGN file, ours against pgn-extract checking the same
# file into /dev/null. Two lines: both on one core (pinned to core 0), and ours on every core
# (the chunked scan) against pgn-extract, which has only one. Whole processes timed from outside
# by farm-bench: three runs each after one warm-up, alternating, the file in the page cache.
# Medians are printed, the ratios last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELMORA_BENCH_BUILD:-build/bench}
bench="$build/bench/bench_pgn"
extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
zst="$root/../shared/testdata/pgn/large/masters-players-a-k.pgn.zst"
runs=${RUNS:-3}
[ -x "$bench" ] || { echo "build $bench first (scripts/bench)"; exit 1; }
[ -x "$extract" ] || { echo "pgn-extract not found (Debian package pgn-extract)"; exit 1; }
command -v farm-bench >/dev/null || { echo "farm-bench not found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zstd -dcq "$zst" > "$work/large.pgn"
cat "$work/large.pgn" > /dev/null  # into the page cache; the warm-up runs keep it there
export PGN_BENCH_FILE="$work/large.pgn"

# Games and plies, from one run outside the timing.
"$bench" --benchmark_filter='BM_ParseAndReplayAllCores' --benchmark_format=json 2>/dev/null > "$work/ours.json"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
farm-bench -n "$runs" --warmup 1 --timeout 900 --pin 0 --vs "$extract -s -o /dev/null $work/large.pgn" \
  -- "$bench" --benchmark_filter='BM_ParseAndReplay/' > "$work/one.txt" 2>&1 || { cat "$work/one.txt"; exit 1; }
farm-bench -n "$runs" --warmup 1 --timeout 900 --vs "$extract -s -o /dev/null $work/large.pgn" \
  -- "$bench" --benchmark_filter='BM_ParseAndReplayAllCores' > "$work/all.txt" 2>&1 || { cat "$work/all.txt"; exit 1; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
cat "$work/one.txt" "$work/all.txt"

python3 - "$work/ours.json" "$work/one.txt" "$work/all.txt" "$load_before" "$load_after" <<'PY'
import json, re, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
def median(path, row):
    m = re.search(r"^" + re.escape(row) + r"\s+(\S+)\s+(\S+)\s+(\S+)", open(path).read(), re.M)
    return float(m.group(2)) if m else float("nan")
games, plies = int(b["games"]), int(b["plies"])
mb = b["bytes_per_second"] * b["real_time"] / 1000.0 / 1e6
print()
print(f"large file: {mb:.1f} MB, {games} games, {plies} mainline plies; "
      f"load average {sys.argv[4]} before, {sys.argv[5]} after")
lines = []
for label, path in (("one core each", sys.argv[2]), ("every core (pgn-extract has one)", sys.argv[3])):
    ours, theirs = median(path, "A wall s"), median(path, "B wall s")
    print(f"{label}: velmora parse+replay {ours:6.2f} s ({games/ours:8.0f} games/s), "
          f"pgn-extract -s {theirs:6.2f} s ({games/theirs:8.0f} games/s); whole processes")
    lines.append((label, theirs / ours, 1 / median(path, "A/B wall")))
for label, ratio, pair in lines:
    goal = " (goal >= 8x)" if label.startswith("every") else ""
    print(f"ratio {label} (pgn-extract / velmora, median wall): {ratio:.2f}x (pairwise median {pair:.2f}x){goal}")
PY
