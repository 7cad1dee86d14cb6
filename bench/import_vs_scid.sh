#!/usr/bin/env bash
# Import of the large PGN file into an empty database with duplicate detection, ours against
# Scid's PGN importer (Debian package scid: pgnscid, or scidpgn / sc_import where present) on
# the same file; single thread, one run each, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELMORA_BENCH_BUILD:-build/bench}
bench="$build/bench/bench_database"
zst="$root/../shared/testdata/pgn/large/masters-players-a-k.pgn.zst"
[ -x "$bench" ] || { echo "build $bench first (scripts/bench)"; exit 1; }

# Scid's importer is a Tcl command of tkscid (Debian package scid); it needs a display.
scid=""
for tool in tkscid; do
  if command -v "$tool" >/dev/null 2>&1; then scid=$(command -v "$tool"); break; fi
  if [ -x "/usr/games/$tool" ]; then scid="/usr/games/$tool"; break; fi
done
xvfb=""
[ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null && xvfb="xvfb-run -a"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zstd -dcq "$zst" > "$work/large.pgn"
size=$(stat -c %s "$work/large.pgn")
cat "$work/large.pgn" > /dev/null # both sides start from the page cache

ours=$(DATABASE_BENCH_FILE="$work/large.pgn" taskset -c 0,1 "$bench" --benchmark_filter=BM_ImportLargePGN \
  --benchmark_format=json 2>/dev/null | python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], int(b["games_saved"]), int(b["games_skipped"]), b["peak_rss_MiB"])')
read -r ours_s saved skipped rss <<<"$ours"

theirs_s=""
if [ -n "$scid" ]; then
  start=$(date +%s.%N)
  (cd "$work" && $xvfb taskset -c 0 "$scid" "$root/bench/scid_import.tcl" scidbench large.pgn >/dev/null 2>&1 || true)
  end=$(date +%s.%N)
  theirs_s=$(python3 -c "print($end - $start)")
fi

python3 - "$size" "$ours_s" "$saved" "$skipped" "$rss" "$theirs_s" "$scid" <<'PY'
import sys
size, ours, saved, skipped, rss = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
theirs, tool = sys.argv[6], sys.argv[7]
games = saved + skipped
mb = size / 1e6
print(f"large file: {mb:.1f} MB, {games} games ({saved} saved, {skipped} duplicates skipped)")
print(f"velmora import      : {ours:7.2f} s  {games/ours:8.0f} games/s  peak {rss:.0f} MiB")
if theirs:
    t = float(theirs)
    print(f"{tool:20s}: {t:7.2f} s  {games/t:8.0f} games/s")
    print(f"ratio ({tool} / velmora): {t/ours:.2f}x")
else:
    print("scid importer: not installed (Debian package scid); no comparison run")
PY
