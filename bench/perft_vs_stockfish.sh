#!/usr/bin/env bash
# Perft speed of the rules core against Stockfish's "go perft" on the same positions, one thread each,
# measured in the same run. Prints nodes per second for both and the ratio (ours / Stockfish).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELMORA_BENCH_BUILD:-$ROOT/build/chess-bench}"
STOCKFISH="${STOCKFISH:-/usr/games/stockfish}"
OURS="$BUILD/bench/bench_chess"

if [[ ! -x "$STOCKFISH" ]]; then
  echo "Stockfish not found at $STOCKFISH (set STOCKFISH=...)" >&2
  exit 1
fi
if [[ ! -x "$OURS" || "${REBUILD:-0}" == 1 ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCH=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_GUI=OFF >/dev/null
  cmake --build "$BUILD" --target bench_chess -j4 >/dev/null
fi

POSITIONS=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5"
  "position3|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|7"
  "position4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5"
  "position5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5"
  "position6|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5"
)

now() { date +%s.%N; }

# One Stockfish process for all positions; each perft is timed from "go" to its node count,
# after an isready handshake, so start-up and network loading are not counted.
coproc SF { "$STOCKFISH"; }
exec {SF_IN}>&"${SF[1]}" {SF_OUT}<&"${SF[0]}"
sf_send() { printf '%s\n' "$1" >&"$SF_IN"; }
sf_wait() {  # wait for a line starting with $1, echo it
  local line
  while IFS= read -r line <&"$SF_OUT"; do
    if [[ "$line" == "$1"* ]]; then echo "$line"; return 0; fi
  done
  return 1
}
sf_send "uci"; sf_wait "uciok" >/dev/null
sf_send "setoption name Threads value 1"
sf_send "isready"; sf_wait "readyok" >/dev/null

printf '%-10s %5s %14s %10s %12s %10s %12s %7s\n' position depth nodes ours_s ours_Mnps sf_s sf_Mnps ratio
total_ours=0; total_sf=0; total_nodes=0
for entry in "${POSITIONS[@]}"; do
  IFS='|' read -r name fen depth <<<"$entry"
  read -r nodes secs < <("$OURS" --perft "$fen" "$depth")
  sf_send "position fen $fen"
  sf_send "isready"; sf_wait "readyok" >/dev/null
  t0=$(now)
  sf_send "go perft $depth"
  sf_line=$(sf_wait "Nodes searched")
  t1=$(now)
  sf_nodes=${sf_line##*: }
  if [[ "$sf_nodes" != "$nodes" ]]; then
    echo "node counts differ on $name: ours $nodes, stockfish $sf_nodes" >&2
    exit 1
  fi
  sf_secs=$(echo "$t1 - $t0" | bc -l)
  awk -v n="$name" -v d="$depth" -v nodes="$nodes" -v o="$secs" -v s="$sf_secs" 'BEGIN {
    printf "%-10s %5d %14d %10.3f %12.1f %10.3f %12.1f %7.2f\n", n, d, nodes, o, nodes/o/1e6, s, nodes/s/1e6, s/o }'
  total_ours=$(echo "$total_ours + $secs" | bc -l)
  total_sf=$(echo "$total_sf + $sf_secs" | bc -l)
  total_nodes=$((total_nodes + nodes))
done
sf_send "quit"
wait "$SF_PID" 2>/dev/null || true
awk -v nodes="$total_nodes" -v o="$total_ours" -v s="$total_sf" 'BEGIN {
  printf "%-10s %5s %14d %10.3f %12.1f %10.3f %12.1f %7.2f\n", "total", "", nodes, o, nodes/o/1e6, s, nodes/s/1e6, s/o
  printf "ratio (ours / stockfish, nodes per second): %.2f\n", s/o }'
