#!/usr/bin/env bash
# Side by side with Debian polyglot, whole processes timed by farm-bench (median of 5 runs):
#  - the large PGN file to a tree at depth 20 (every core) against `polyglot make-book -max-ply 20`;
#  - the dump of gnuchess-book.bin for both sides against `polyglot dump-book` for each side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELMORA_BENCH_BUILD:-build/bench}
trees="$build/bench/bench_trees"
books="$build/bench/bench_books"
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
zst="$root/../shared/testdata/pgn/large/masters-players-a-k.pgn.zst"
book="$root/../shared/testdata/polyglot/gnuchess-book.bin"
[ -x "$trees" ] && [ -x "$books" ] || { echo "build $trees and $books first (scripts/bench)"; exit 1; }
[ -x "$polyglot" ] || { echo "polyglot not found (Debian package polyglot)"; exit 1; }
command -v farm-bench >/dev/null || { echo "farm-bench not found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zstd -dcq "$zst" > "$work/large.pgn"
cat "$work/large.pgn" > /dev/null # both sides start from the page cache

echo "== large PGN to a tree at depth 20 (A: velmora, B: polyglot make-book)"
TREE_BENCH_PGN="$work/large.pgn" TREE_BENCH_OTB="$work/large.otb" farm-bench -n 5 --timeout 600 \
  --vs "$polyglot make-book -pgn $work/large.pgn -bin $work/polyglot.bin -max-ply 20" \
  -- sh -c "exec $trees --benchmark_filter=BM_PGNToTree >>$work/trees.txt 2>&1"
grep BM_PGNToTree "$work/trees.txt" | tail -n 5

echo "== dump of gnuchess-book.bin, both sides (A: velmora, B: polyglot dump-book)"
BOOK_BENCH_DUMP="$book" farm-bench -n 5 --timeout 300 \
  --vs "sh -c '$polyglot dump-book -bin $book -color white -out $work/white.txt >/dev/null && $polyglot dump-book -bin $book -color black -out $work/black.txt >/dev/null'" \
  -- "$books" --benchmark_filter=BM_DumpBook
