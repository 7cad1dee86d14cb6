# Sourced by the bench/*.sh comparisons: the Release benchmark build (made when missing, so the
# scripts run from a clean checkout), the whole-process timer and the large shared PGN file.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
build=${VELMORA_BENCH_BUILD:-build/bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
whole=(python3 "$root/bench/whole_process.py")
large_zst="$root/../shared/testdata/pgn/large/masters-players-a-k.pgn.zst"
export PATH="$PATH:/usr/games"

# ensure_built TARGET...: builds the benchmark executables that are missing.
ensure_built() {
  local missing=()
  for t in "$@"; do [ -x "$build/bench/$t" ] || missing+=("$t"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "building ${missing[*]} in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    -DVELMORA_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target "${missing[@]}" -j "${BUILD_JOBS:-$(nproc)}" >/dev/null
}

# need PROGRAM PACKAGE: the program's path, or a message naming the Debian package.
need() {
  command -v "$1" 2>/dev/null || { echo "$1 not found (Debian package $2)" >&2; return 1; }
}

# unpack_large DIR: the large file unpacked into DIR/large.pgn and read once into the page cache.
unpack_large() {
  zstd -dcq "$large_zst" > "$1/large.pgn"
  cat "$1/large.pgn" > /dev/null
}

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
