#!/usr/bin/env bash
# Import of the large PGN file (200,809 games) into a new database, ours against Scid's importer
# (`sc_base import` in Debian's tkscid) on the same file. Whole processes timed from outside
# (bench/whole_process.py): three runs each after one warm-up, alternating, both reading the file
# from the page cache, neither pinned (each uses the threads it wants), no display wrapper (tkscid
# needs none for an import). Ours: with duplicate detection, into a binary database that the
# games stream to (bench_import BM_ImportLargePGNIntoBinary). Medians are printed, the ratio last.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"
runs=${RUNS:-3}
bench="$build/bench/bench_import"
scid=$(need tkscid scid)
ensure_built bench_import

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack_large "$work"
export IMPORT_BENCH_FILE="$work/large.pgn"

# Our counts and memory, from one run outside the timing.
"$bench" --benchmark_filter='BM_ImportLargePGNIntoBinary/' --benchmark_format=json 2>/dev/null > "$work/ours.json"

load_before=$(loadavg)
"${whole[@]}" -n "$runs" --warmup 1 \
  "$bench --benchmark_filter=BM_ImportLargePGNIntoBinary/" \
  "sh -c 'cd $work && rm -f scidbench.si4 scidbench.sg4 scidbench.sn4 && exec $scid $root/bench/scid_import.tcl scidbench large.pgn'" \
  > "$work/timed.txt"
load_after=$(loadavg)
cat "$work/timed.txt"

python3 - "$work/ours.json" "$work/timed.txt" "$load_before" "$load_after" <<'PY'
import json, re, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
timed = open(sys.argv[2]).read()
def median(row):
    m = re.search(r"^" + re.escape(row) + r"\s+(\S+)\s+(\S+)\s+(\S+)", timed, re.M)
    return float(m.group(2)) if m else float("nan")
ours, theirs = median("A wall s"), median("B wall s")
pair = median("A/B wall")
games = int(b["games_saved"]) + int(b["games_skipped"])
print()
print(f"large file: {b['pgn_MB']:.1f} MB, {games} games; load average {sys.argv[3]} before, {sys.argv[4]} after")
print(f"velmora import (every core, dedup, binary database): {ours:6.2f} s  {games/ours:8.0f} games/s  "
      f"peak {median('A peak MiB'):.0f} MiB (whole process), database {b['database_MB']:.1f} MB, "
      f"{int(b['games_saved'])} saved, {int(b['games_skipped'])} duplicates")
print(f"scid sc_base import (tkscid, its own threads):       {theirs:6.2f} s  {games/theirs:8.0f} games/s  "
      f"peak {median('B peak MiB'):.0f} MiB (whole process)")
print(f"ratio (scid / velmora, median whole-process wall time): {theirs/ours:.2f}x "
      f"(pairwise median {1/pair:.2f}x; goal >= 3x)")
PY
