#!/usr/bin/env bash
# Position search over the large PGN file (200,809 games), ours against Debian scid's board search
# (`sc_filter search BASE tree board`, run by tkscid; no display needed), same games, same run:
# the position after 1.e4 c5 2.Nf3 d6 and a rare middle-game position, every game searched.
# Both sides open their database in a fresh process and search each position once (Scid's first
# search reads its game file, ours first reads the file into the search index), then 21 more
# times alternating between the positions (median). Three rounds, alternating the programs; then
# whole-process timings (open, both searches, exit), timed from outside by bench/whole_process.py.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"
bench="$build/bench/bench_position_search"
ensure_built bench_position_search
scid=$(command -v tkscid || true)
[ -z "$scid" ] && [ -x /usr/games/tkscid ] && scid=/usr/games/tkscid
[ -n "$scid" ] || { echo "tkscid not installed (Debian package scid)"; exit 1; }

sicilian="rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3"
rare="1rb2rk1/1p2ppbp/p2p1np1/q1P3B1/8/2NQ2P1/PP2PPBP/R4RK1 w - - 1 13"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zstd -dcq "$large_zst" > "$work/large.pgn"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Both databases are written first; their writing is not compared here.
read -r scid_games scid_import_ms < <(cd "$work" && "$scid" "$root/bench/scid_import_base.tcl" scidbase large.pgn)
echo "scid base: $scid_games games imported in $scid_import_ms ms"
export POSITION_SEARCH_PGN="$work/large.pgn" POSITION_SEARCH_DB="$work/large.vmrdb"
POSITION_SEARCH_ONCE="$sicilian" "$bench" > /dev/null
echo "binary database: $(stat -c %s "$work/large.vmrdb") bytes"
cat "$work"/scidbase.* "$work/large.vmrdb" > /dev/null  # both sides read from the page cache

for round in 1 2 3; do
  (cd "$work" && "$scid" "$root/bench/scid_position_search.tcl" scidbase "$sicilian" "$rare") | sed "s/^/scid $round /" >> "$work/runs"
  POSITION_SEARCH_ONCE="$sicilian|$rare" "$bench" | sed "s/^/ours $round /" >> "$work/runs"
  VELMORA_SEARCH_THREADS=1 POSITION_SEARCH_ONCE="$sicilian|$rare" "$bench" | sed "s/^/one $round /" >> "$work/runs"
done

python3 - "$work/runs" <<'PY'
import statistics, sys
rows = {}
index = {}
for line in open(sys.argv[1]):
    who, rnd, *rest = line.split()
    if rest[0] == "index":
        index.setdefault(who, []).append((float(rest[1]), float(rest[2])))
        continue
    pos, count, first, median = int(rest[0]), int(rest[1]), float(rest[2]), float(rest[3])
    rows.setdefault((who, pos), []).append((count, first, median))
names = {0: "1.e4 c5 2.Nf3 d6", 1: "rare middle game"}
label = {"scid": "scid (one core)", "ours": "velmora (all cores)", "one": "velmora (one core)"}
for who in ("ours", "one"):
    ms = statistics.median(i[0] for i in index[who]); mib = index[who][0][1]
    print(f"{label[who]:20s} index read once per open database: {ms:8.1f} ms, {mib:.1f} MiB")
print(f"{'':38s} {'matches':>8s} {'first search':>13s} {'repeated (median)':>18s}")
for pos in (0, 1):
    for who in ("scid", "ours", "one"):
        r = rows[(who, pos)]
        count = r[0][0]
        first = statistics.median(x[1] for x in r) / 1000.0
        rep = statistics.median(x[2] for x in r) / 1000.0
        print(f"{names[pos]:17s} {label[who]:20s} {count:8d} {first:10.3f} ms {rep:15.3f} ms")
    scid_rep = statistics.median(x[2] for x in rows[("scid", pos)])
    for who in ("ours", "one"):
        ours_rep = statistics.median(x[2] for x in rows[(who, pos)])
        print(f"{'':17s} repeated search, scid / {label[who]}: {scid_rep / ours_rep:.2f}x")
print("Scid counts a position reached by a double pawn step as the same position when no pawn can")
print("take en passant; the key here keeps the stored en-passant square, so transpositions that end")
print("with such a step are not counted (3 games for 1.e4 c5 2.Nf3 d6).")
PY

echo "whole process (open the database, search both positions once, exit):"
POSITION_SEARCH_ONCE="$sicilian|$rare" POSITION_SEARCH_ROUNDS=0 "${whole[@]}" -n 5 "$bench" \
  "sh -c 'cd $work && exec $scid $root/bench/scid_position_search.tcl scidbase \"$sicilian\" \"$rare\" ONCE'"
