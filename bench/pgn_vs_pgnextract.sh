#!/usr/bin/env bash
# Parse plus mainline replay of the large PGN file, ours against pgn-extract checking the same
# file into /dev/null. Two lines: both on one core (pinned to core 0), and ours on every core
# (the chunked scan) against pgn-extract, which has only one. Whole processes timed from outside
# (bench/whole_process.py): three runs each after one warm-up, alternating, the file in the page
# cache. Medians are printed, the ratios last.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"
runs=${RUNS:-3}
bench="$build/bench/bench_pgn"
extract=$(need pgn-extract pgn-extract)
ensure_built bench_pgn

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack_large "$work"
export PGN_BENCH_FILE="$work/large.pgn"

# Games and plies, from one run outside the timing.
"$bench" --benchmark_filter='BM_ParseAndReplayAllCores' --benchmark_format=json 2>/dev/null > "$work/ours.json"

load_before=$(loadavg)
"${whole[@]}" -n "$runs" --warmup 1 --pin 0 \
  "$bench --benchmark_filter=BM_ParseAndReplay/" "$extract -s -o /dev/null $work/large.pgn" > "$work/one.txt"
"${whole[@]}" -n "$runs" --warmup 1 \
  "$bench --benchmark_filter=BM_ParseAndReplayAllCores" "$extract -s -o /dev/null $work/large.pgn" > "$work/all.txt"
load_after=$(loadavg)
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
