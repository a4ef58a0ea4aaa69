#!/usr/bin/env bash
# Benchmark of whole runs: builds kalinor in Release, then runs the Al-Sc
# example and a variant of it with 100 unconnected nodes several times each,
# and prints the median wall time and the median peak resident memory.
#
# Usage: bench/run.sh [runs]    (default 5 runs per case)
# Environment: KALINOR_BENCH_BUILD  build folder (default build/bench)
#
# Targets: the example well under 0.2 s and 20 MB; the 100-node run within
# 1.2 times the time of 100 single runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALINOR_BENCH_BUILD:-$root/build/bench}"
runs="${1:-5}"

# GNU time reports the peak memory (-v); Debian ships it as package "time".
if ! /usr/bin/time -v true >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && apt-get install -y -qq time >/dev/null
  else
    echo "GNU time (/usr/bin/time) is missing: install the Debian package 'time'." >&2
    exit 1
  fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALINOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kalinor >/dev/null
binary="$build/kalinor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

example="$root/examples/AlSc_isothermal.txt"
cp "$example" "$work/single.txt"
{
  grep -v '^nodes ' "$example"
  echo "nodes 100"
  for ((i = 0; i < 100; i++)); do echo "node $i $((i))e-3 0 0 1"; done
} >"$work/hundred.txt"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure DATAFILE: prints "median_seconds median_peak_kB"
measure() {
  local data="$1" times=() memories=() start end
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/run" && mkdir "$work/run"
    start=$EPOCHREALTIME
    (cd "$work/run" && /usr/bin/time -v -o ../time.txt "$binary" -file "$data" >/dev/null)
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
    memories+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")")
    [ -f "$work/run/computation.end" ] || { echo "run of $data did not complete" >&2; exit 1; }
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${memories[@]}" | median)"
}

read -r single_time single_memory < <(measure "$work/single.txt")
read -r hundred_time hundred_memory < <(measure "$work/hundred.txt")

awk -v st="$single_time" -v sm="$single_memory" -v ht="$hundred_time" -v hm="$hundred_memory" -v runs="$runs" '
BEGIN {
  printf "Median of %d runs each (wall time, peak resident memory):\n", runs
  printf "  Al-Sc example (1 node)      %8.3f s  %7.1f MB   target < 0.2 s, < 20 MB: %s\n",
         st, sm / 1024, (st < 0.2 && sm < 20 * 1024) ? "met" : "MISSED"
  printf "  100 unconnected nodes       %8.3f s  %7.1f MB\n", ht, hm / 1024
  printf "  100 nodes / (100 x 1 node)  %8.3f      target <= 1.2: %s\n",
         ht / (100 * st), (ht <= 1.2 * 100 * st) ? "met" : "MISSED"
}'
