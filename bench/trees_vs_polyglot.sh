#!/usr/bin/env bash
# Side by side with Debian polyglot, whole processes timed from outside (bench/whole_process.py,
# median of 5 alternating runs):
#  - the large PGN file to a tree at depth 20 (every core) against `polyglot make-book -max-ply 20`;
#  - the dump of gnuchess-book.bin for both sides against `polyglot dump-book` for each side.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"
trees="$build/bench/bench_trees"
books="$build/bench/bench_books"
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
book="$root/../shared/testdata/polyglot/gnuchess-book.bin"
[ -x "$polyglot" ] || { echo "polyglot not found (Debian package polyglot)"; exit 1; }
ensure_built bench_trees bench_books

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack_large "$work" # both sides start from the page cache

echo "== large PGN to a tree at depth 20 (A: velmora, B: polyglot make-book)"
TREE_BENCH_PGN="$work/large.pgn" TREE_BENCH_OTB="$work/large.otb" "${whole[@]}" -n 5 \
  "sh -c 'exec $trees --benchmark_filter=BM_PGNToTree >>$work/trees.txt 2>&1'" \
  "$polyglot make-book -pgn $work/large.pgn -bin $work/polyglot.bin -max-ply 20"
grep BM_PGNToTree "$work/trees.txt" | tail -n 5

echo "== dump of gnuchess-book.bin, both sides (A: velmora, B: polyglot dump-book)"
BOOK_BENCH_DUMP="$book" "${whole[@]}" -n 5 "$books --benchmark_filter=BM_DumpBook" \
  "sh -c '$polyglot dump-book -bin $book -color white -out $work/white.txt >/dev/null && $polyglot dump-book -bin $book -color black -out $work/black.txt >/dev/null'"
