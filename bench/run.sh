#!/usr/bin/env bash
# Benchmark of whole runs (not a test: ctest and CI never run it). Builds
# kalinor in Release, and next to it the program of a reference commit, the
# one that the speed targets of case a) are set against, then times, side by
# side in this one run:
#   a) the Al-Sc example (one node) against the reference program, and its
#      peak memory;
#   b) 100 unconnected Al-Sc nodes against 100 single runs of the example;
#   c) a chain of connected Al-Sc nodes along a temperature gradient against
#      the same nodes unconnected (each node a single-node run) on one core;
#   d) how the cost grows with the simulated time, the number of size
#      classes, the length of the chain and the number of points of a
#      temperature record.
#   e) the share of the physical checks in the node's work: instructions
#      (valgrind's callgrind) of 10 Al-Sc nodes on one thread, against the
#      same program built without the checks (KALINOR_NO_INVARIANT_CHECKS).
#   f) connected chains, short and long, with the threads of the default
#      against KALINOR_THREADS=1 and against every thread at every step, on
#      all cores, on two (as a CI machine) and with half the cores busy.
# Figures are wall times, medians over several runs for the shorter cases,
# with processor times (user + system) beside them in a), d) and f); on a
# busy machine the processor times of the one-node cases are steadier, and
# d) works the cost per step of one node out of them.
#
# Usage: bench/run.sh [--quick]
#   --quick (or KALINOR_BENCH_QUICK=1) leaves out the 1000-node chains,
#   which take most of the time of a whole benchmark, and the 10000-class
#   node.
# Environment:
#   KALINOR_BENCH_BUILD     build folder (default build/bench)
#   KALINOR_BENCH_BASE      reference commit (default 82418f6)
#   KALINOR_BENCH_RUNS      runs (or blocks of ten runs) per case (default 3)
#   KALINOR_BENCH_CHAIN     length of the chain of case c and of the long
#                           chain of case f (default 1000, 100 with --quick)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALINOR_BENCH_BUILD:-$root/build/bench}"
base_commit="${KALINOR_BENCH_BASE:-82418f6}"
runs="${KALINOR_BENCH_RUNS:-3}"
quick="${KALINOR_BENCH_QUICK:-0}"
[ "${1:-}" = "--quick" ] && quick=1
if [ "$quick" = 1 ]; then chain="${KALINOR_BENCH_CHAIN:-100}"; else chain="${KALINOR_BENCH_CHAIN:-1000}"; fi
cores="$(nproc)"

# GNU time reports the peak memory (-v); Debian ships it as package "time".
if ! /usr/bin/time -v true >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && apt-get install -y -qq time >/dev/null
  else
    echo "GNU time (/usr/bin/time) is missing: install the Debian package 'time'." >&2
    exit 1
  fi
fi
# valgrind counts the instructions of case e); Debian package "valgrind".
if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && apt-get install -y -qq valgrind >/dev/null
  else
    echo "valgrind is missing: install the Debian package 'valgrind'." >&2
    exit 1
  fi
fi

work="$(mktemp -d)"
# Processes that keep cores busy for case f), ended with the benchmark.
busy=()
trap 'rm -rf "$work"; for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done' EXIT
# Prefix of every timed run (taskset in case f).
launch=()

echo "Building the current program and the one of commit $base_commit (Release, no tests)..."
cmake -S "$root" -B "$build/current" -DCMAKE_BUILD_TYPE=Release -DKALINOR_TESTS=OFF >/dev/null
cmake --build "$build/current" -j "$cores" --target kalinor >/dev/null
binary="$build/current/kalinor"
# The same program without the physical checks, for case e) alone.
cmake -S "$root" -B "$build/nochecks" -DCMAKE_BUILD_TYPE=Release -DKALINOR_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-DKALINOR_NO_INVARIANT_CHECKS >/dev/null
cmake --build "$build/nochecks" -j "$cores" --target kalinor >/dev/null
unchecked_binary="$build/nochecks/kalinor"
# The reference sources come from git, once; they and their build are kept
# from one benchmark to the next.
base_id="$(git -C "$root" rev-parse --short "$base_commit^{commit}")"
base="$build/base-$base_id"
if [ ! -f "$base/source/CMakeLists.txt" ]; then
  rm -rf "$base/source" && mkdir -p "$base/source"
  git -C "$root" archive "$base_id" | tar -x -C "$base/source"
fi
cmake -S "$base/source" -B "$base/build" -DCMAKE_BUILD_TYPE=Release -DKALINOR_TESTS=OFF >/dev/null
cmake --build "$base/build" -j "$cores" --target kalinor >/dev/null
base_binary="$base/build/kalinor"

example="$root/examples/AlSc_isothermal.txt"

# The example with its profile ending at end (s), its class count and its
# node lines replaced; nodes of node lines at 1 mm from each other.
variant() {
  local end="$1" classes="$2" count="$3"
  grep -v -E '^(nodes|node|temperatureProfile|targetClassNumber) ' "$example"
  echo "temperatureProfile 0 623 $end 623"
  echo "targetClassNumber $classes"
  echo "nodes $count"
  if [ "$count" -gt 1 ]; then
    awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "node %d %.6g 0 0 1e-9\n", i, i * 1e-3 }'
  fi
}

# The same, its classes re-gridded by lin, which lays them on
# targetClassNumber classes.
lin_variant() {
  variant "$@" | grep -v -E '^classManagementType '
  echo "classManagementType lin"
}

# count nodes over 1e5 s, from 673 K at node 0 down to 573 K at the last,
# each node's profile given by a nodeProperty line; connected (1) or not (0)
# as a chain through 1 mm2.
gradient() {
  local count="$1" connected="$2"
  variant 1e5 200 "$count"
  awk -v n="$count" -v c="$connected" 'BEGIN {
    if (c) for (i = 0; i + 1 < n; i++) printf "connect %d %d 1e-6\n", i, i + 1
    for (i = 0; i < n; i++) {
      t = 673 - 100 * i / (n - 1)
      printf "nodeProperty %d %d temperatureProfile 0 %.6g 1e5 %.6g\n", i, i, t, t
    }
  }'
}

# A record of count points, 293 K up to 623 K over 1e5 s, then held at
# 623 K to 1e6 s: the same history at every count, only sampled more
# densely. Classes lin: old adds a class at every step that nucleates, and a
# denser record cuts the run into more steps.
record() {
  local count="$1"
  grep -v -E '^(nodes|node|temperatureProfile|targetClassNumber|classManagementType) ' "$example"
  echo "classManagementType lin"
  echo "targetClassNumber 200"
  awk -v n="$count" 'BEGIN {
    printf "temperatureProfile"
    for (i = 0; i < n; i++) printf " %.10g %.10g", 1e5 * i / (n - 1), 293 + 330 * i / (n - 1)
    print " 1e6 623"
  }'
  echo "nodes 1"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# timed BINARY DATAFILE THREADS K: runs it K times in a row in a fresh
# folder (each run replaces the files of the one before); prints the wall
# time and the processor time (user + system) per run, in s. The console of
# the last run is kept in $work/console.
timed() {
  local program="$1" data="$2" threads="$3" k="$4" figures
  rm -rf "$work/run" && mkdir "$work/run"
  # The blocks freed by the files of the measurement before are still being
  # released (and discarded, on some disks): let that end first, so that
  # it is not charged to this one.
  sync
  figures="$(
    cd "$work/run"
    TIMEFORMAT='%3R %3U %3S'
    { time for ((j = 0; j < k; j++)); do
        KALINOR_THREADS="$threads" "${launch[@]}" "$program" -file "$data" >../console 2>&1
      done; } 2>&1
  )"
  [ -f "$work/run/computation.end" ] || { echo "run of $data did not complete" >&2; exit 1; }
  awk -v k="$k" '{ printf "%.6f %.6f\n", $1 / k, ($2 + $3) / k }' <<<"$figures"
}

# peak BINARY DATAFILE THREADS: peak resident memory of one run, in kB.
peak() {
  rm -rf "$work/run" && mkdir "$work/run"
  (cd "$work/run" && KALINOR_THREADS="$3" /usr/bin/time -v -o ../time.txt "$1" -file "$2" >/dev/null 2>&1)
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

# measure BINARY DATAFILE THREADS [BLOCKS [K]]: medians over BLOCKS blocks of
# K runs of the wall and processor times per run, in s.
measure() {
  local walls=() processors=() wall processor
  for ((b = 0; b < ${4:-$runs}; b++)); do
    read -r wall processor < <(timed "$1" "$2" "$3" "${5:-1}")
    walls+=("$wall")
    processors+=("$processor")
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${processors[@]}" | median)"
}

# Step counts of the last run: "steps rejections" of a lock-step run, or the
# mean over the nodes of a node-by-node run.
steps() {
  awk '/^Time steps: / { s += $3; n++ } /^Rejected time steps: / { r += $4 }
       END { if (n) printf "%.0f %.0f\n", s / n, r / n; else print "0 0" }' "$work/console"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4g", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" -v dir="$3" 'BEGIN { ok = (dir == "<=") ? v <= t : v >= t; print ok ? "met" : "MISSED" }'; }

echo "Machine: $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo

# a) One node against the reference program: blocks of ten runs, the two
# programs in turn, so that both meet the same load.
cp "$example" "$work/example.txt"

# side_by_side DATAFILE THREADS K BLOCKS: BLOCKS blocks of K runs of the
# reference program and of the current one in turn; prints the medians of
# their wall and processor times per run: "base_wall base_processor
# now_wall now_processor".
side_by_side() {
  local walls=() processors=() base_walls=() base_processors=() wall processor
  for ((b = 0; b < $4; b++)); do
    read -r wall processor < <(timed "$base_binary" "$1" "$2" "$3")
    base_walls+=("$wall") base_processors+=("$processor")
    read -r wall processor < <(timed "$binary" "$1" "$2" "$3")
    walls+=("$wall") processors+=("$processor")
  done
  local list
  for list in base_walls base_processors walls processors; do
    local -n values="$list"
    printf '%s ' "$(printf '%s\n' "${values[@]}" | median)"
  done
  echo
}

read -r base_time base_processor now_time now_processor < <(side_by_side "$work/example.txt" "" 10 $((2 * runs + 1)))
# The same node a hundred times in one run on one thread: the node's own
# cost, without the start of a process and the reading of the data file.
variant 1e6 200 100 >"$work/hundred.txt"
read -r base_node_time base_node_processor node_time node_processor < <(side_by_side "$work/hundred.txt" 1 1 "$runs")
# The same example over 1e-6 s: the start of the process, the reading of the
# data file and the initial rows, which a run pays whatever it computes.
variant 1e-6 200 1 >"$work/fixed.txt"
read -r base_fixed _ now_fixed _ < <(side_by_side "$work/fixed.txt" "" 10 $((2 * runs + 1)))
now_memory="$(peak "$binary" "$work/example.txt" "")"
base_memory="$(peak "$base_binary" "$work/example.txt" "")"
speedup="$(ratio "$base_time" "$now_time")"
processor_speedup="$(ratio "$base_processor" "$now_processor")"
echo "a) Al-Sc example, one node (1e6 s, 200 classes)"
printf '   per run, wall time:      commit %s %8.4f s   now %8.4f s   speed-up %6.2f   (target >= 3: %s)\n' \
  "$base_id" "$base_time" "$now_time" "$speedup" "$(verdict "$speedup" 3 ">=")"
printf '   per run, processor time: commit %s %8.4f s   now %8.4f s   speed-up %6.2f\n' \
  "$base_id" "$base_processor" "$now_processor" "$processor_speedup"
printf '   fixed cost (the same run over 1e-6 s): commit %s %8.4f s   now %8.4f s; with it alone, the speed-up could be at most %.2f\n' \
  "$base_id" "$base_fixed" "$now_fixed" "$(ratio "$base_time" "$now_fixed")"
base_rest="$(awk -v a="$base_time" -v b="$base_fixed" 'BEGIN { print a - b }')"
now_rest="$(awk -v a="$now_time" -v b="$now_fixed" 'BEGIN { print a - b }')"
printf '   the rest (the node'"'"'s work and its rows):   commit %s %8.4f s   now %8.4f s   speed-up %6.2f\n' \
  "$base_id" "$base_rest" "$now_rest" "$(ratio "$base_rest" "$now_rest")"
node_speedup="$(ratio "$base_node_time" "$node_time")"
printf '   per node of a 100-node run on one thread, wall time: commit %s %8.4f s   now %8.4f s   speed-up %6.2f   (target >= 3: %s)\n' \
  "$base_id" "$(ratio "$base_node_time" 100)" "$(ratio "$node_time" 100)" "$node_speedup" "$(verdict "$node_speedup" 3 ">=")"
printf '   the same, processor time:                          commit %s %8.4f s   now %8.4f s   speed-up %6.2f\n' \
  "$base_id" "$(ratio "$base_node_processor" 100)" "$(ratio "$node_processor" 100)" \
  "$(ratio "$base_node_processor" "$node_processor")"
printf '   peak memory now %.1f MB (commit %s: %.1f MB)   (target < 20 MB: %s)\n' \
  "$(ratio "$now_memory" 1024)" "$base_id" "$(ratio "$base_memory" 1024)" \
  "$(verdict "$now_memory" 20480 "<=")"
echo

# b) 100 unconnected nodes, all cores, against 100 single runs one after
# the other.
read -r singles _ < <(timed "$binary" "$work/example.txt" "" 100)
singles="$(awk -v t="$singles" 'BEGIN { print 100 * t }')"
read -r hundred_time _ < <(measure "$binary" "$work/hundred.txt" "")
read -r hundred_serial _ < <(measure "$binary" "$work/hundred.txt" 1)
hundred_memory="$(peak "$binary" "$work/hundred.txt" "")"
hundred_ratio="$(ratio "$hundred_time" "$singles")"
target_b="$(awk -v c="$cores" 'BEGIN { printf "%.3f", 1.5 / c }')"
echo "b) 100 unconnected Al-Sc nodes against 100 single runs of the example"
printf '   100 single runs %8.3f s   one run of 100 nodes %8.3f s (%.1f MB)   the same on one thread %8.3f s\n' \
  "$singles" "$hundred_time" "$(ratio "$hundred_memory" 1024)" "$hundred_serial"
printf '   ratio %6.3f   (target <= 1.5/%d = %s: %s)   on one thread %6.3f\n' "$hundred_ratio" "$cores" \
  "$target_b" "$(verdict "$hundred_ratio" "$target_b" "<=")" "$(ratio "$hundred_serial" "$singles")"
echo

# c) The chain against its nodes run alone, one after the other on one core.
gradient "$chain" 1 >"$work/chain.txt"
gradient "$chain" 0 >"$work/alone.txt"
chain_runs=$runs
[ "$chain" -ge 1000 ] && chain_runs=1
read -r alone_time _ < <(measure "$binary" "$work/alone.txt" 1 "$chain_runs")
read -r alone_steps alone_rejections < <(steps)
read -r chain_serial _ < <(measure "$binary" "$work/chain.txt" 1 "$chain_runs")
read -r chain_steps chain_rejections < <(steps)
read -r chain_time _ < <(measure "$binary" "$work/chain.txt" "" "$chain_runs")
chain_memory="$(peak "$binary" "$work/chain.txt" "")"
serial_ratio="$(ratio "$chain_serial" "$alone_time")"
parallel_ratio="$(ratio "$chain_time" "$alone_time")"
echo "c) Chain of $chain connected nodes, 673 K down to 573 K, 1e5 s, against the same $chain nodes"
echo "   unconnected (each a single-node run of its own profile) one after the other on one core"
printf '   nodes alone, one core %8.3f s   steps per node %s (rejected %s), mean over the nodes\n' \
  "$alone_time" "$alone_steps" "$alone_rejections"
printf '   chain, one core       %8.3f s   ratio %6.3f (target <= 3: %s)   common steps %s (rejected %s)\n' \
  "$chain_serial" "$serial_ratio" "$(verdict "$serial_ratio" 3 "<=")" "$chain_steps" "$chain_rejections"
printf '   chain, %d cores        %8.3f s   ratio %6.3f (target < 1: %s)   %.1f MB\n' \
  "$cores" "$chain_time" "$parallel_ratio" "$(verdict "$parallel_ratio" 1 "<=")" "$(ratio "$chain_memory" 1024)"
echo

# d) Cost growth: a cost in proportion shows a steady "per" column.
echo "d) Cost growth"
echo "   one node against the simulated time (200 classes), per run:"
for end in 1e4 1e5 1e6; do
  variant "$end" 200 1 >"$work/growth.txt"
  read -r seconds processor < <(measure "$binary" "$work/growth.txt" "" "$runs" 10)
  read -r count rejected < <(steps)
  printf '     %-5s s  %8.4f s (processor %8.4f s)  steps %6s (rejected %4s)  per step %6.1f us\n' \
    "$end" "$seconds" "$processor" "$count" "$rejected" \
    "$(awk -v t="$processor" -v s="$count" -v r="$rejected" 'BEGIN { print 1e6 * t / (s + r) }')"
done
echo "   one node against targetClassNumber (lin, 1e6 s), per run:"
class_counts="100 1000 10000"
[ "$quick" = 1 ] && class_counts="100 1000"
for classes in $class_counts; do
  lin_variant 1e6 "$classes" 1 >"$work/growth.txt"
  repeat=10
  [ "$classes" -ge 10000 ] && repeat=1
  read -r seconds processor < <(measure "$binary" "$work/growth.txt" "" "$runs" "$repeat")
  read -r count rejected < <(steps)
  printf '     %-5s classes  %8.4f s (processor %8.4f s)  steps %6s (rejected %4s)  per class and step %6.3f us  %.1f MB\n' \
    "$classes" "$seconds" "$processor" "$count" "$rejected" \
    "$(awk -v t="$processor" -v c="$classes" -v s="$count" -v r="$rejected" 'BEGIN { print 1e6 * t / (c * (s + r)) }')" \
    "$(ratio "$(peak "$binary" "$work/growth.txt" "")" 1024)"
done
echo "   one node against the points of its temperature record (293 K to 623 K over 1e5 s, then 623 K"
echo "   to 1e6 s; lin, 200 classes), per run; a step cut onto every point, so the steps grow with them:"
first_per_step=""
for points in 2500 10000 20000; do
  record "$points" >"$work/growth.txt"
  read -r seconds processor < <(measure "$binary" "$work/growth.txt" "" "$runs")
  read -r count rejected < <(steps)
  per_step="$(awk -v t="$processor" -v s="$count" -v r="$rejected" 'BEGIN { print 1e6 * t / (s + r) }')"
  [ -n "$first_per_step" ] || first_per_step="$per_step"
  printf '     %-5s points  %8.4f s (processor %8.4f s)  steps %6s (rejected %4s)  per step %6.2f us, %5.2f times that of 2500 points\n' \
    "$points" "$seconds" "$processor" "$count" "$rejected" "$per_step" "$(ratio "$per_step" "$first_per_step")"
done
echo "   chain against its length (1e5 s, 673 K down to 573 K), on one core and on $cores:"
lengths="10 100 1000"
[ "$quick" = 1 ] && lengths="10 100"
for length in $lengths; do
  if [ "$length" = "$chain" ]; then
    one="$chain_serial" all="$chain_time" count="$chain_steps" rejected="$chain_rejections"
  else
    gradient "$length" 1 >"$work/growth.txt"
    length_runs=$runs
    [ "$length" -ge 1000 ] && length_runs=1
    read -r one _ < <(measure "$binary" "$work/growth.txt" 1 "$length_runs")
    read -r count rejected < <(steps)
    read -r all _ < <(measure "$binary" "$work/growth.txt" "" "$length_runs")
  fi
  printf '     %-4s nodes  one core %8.3f s  %d cores %8.3f s  common steps %6s (rejected %4s)  per node and step %6.2f us\n' \
    "$length" "$one" "$cores" "$all" "$count" "$rejected" \
    "$(awk -v t="$one" -v n="$length" -v s="$count" -v r="$rejected" 'BEGIN { print 1e6 * t / (n * (s + r)) }')"
done
echo

# e) Instructions, which neither the load nor the clock moves: of the whole
# run, less those of the same run over 1e-6 s (start, data file, initial
# rows), so that the share is one of the nodes' own work.
instructions() {
  rm -rf "$work/run" && mkdir "$work/run"
  (cd "$work/run" && KALINOR_THREADS=1 valgrind --tool=callgrind --callgrind-out-file=../callgrind.out \
    "$1" -file "$2" >/dev/null 2>../callgrind.txt)
  [ -f "$work/run/computation.end" ] || { echo "run of $2 under valgrind did not complete" >&2; exit 1; }
  awk '/Collected :/ { print $NF }' "$work/callgrind.txt"
}
variant 1e6 200 10 >"$work/ten.txt"
variant 1e-6 200 10 >"$work/ten_fixed.txt"
checked="$(instructions "$binary" "$work/ten.txt")"
unchecked="$(instructions "$unchecked_binary" "$work/ten.txt")"
checked_fixed="$(instructions "$binary" "$work/ten_fixed.txt")"
unchecked_fixed="$(instructions "$unchecked_binary" "$work/ten_fixed.txt")"
share="$(awk -v a="$checked" -v b="$unchecked" -v fa="$checked_fixed" -v fb="$unchecked_fixed" \
  'BEGIN { printf "%.2f", 100 * ((a - fa) - (b - fb)) / (b - fb) }')"
echo "e) Physical checks, 10 Al-Sc nodes (1e6 s, 200 classes) on one thread, instructions under callgrind"
printf '   with the checks %d, without %d (of which the run over 1e-6 s: %d, %d)\n' \
  "$checked" "$unchecked" "$checked_fixed" "$unchecked_fixed"
printf '   share of the checks in the nodes'"'"' work %s %%   (target < 2 %%: %s)\n' \
  "$share" "$(verdict "$share" 2 "<=")"
echo

# f) Threads for connected nodes. count Al-Sc nodes in a chain from 700 K
# at node 0 down to 600 K at the last, over end s (default 1e5), lin,
# classes classes (default 100).
threads_chain() {
  local count="$1" end="${2:-1e5}" classes="${3:-100}"
  grep -v -E '^(nodes|node|temperatureProfile|targetClassNumber|classManagementType) ' "$example"
  echo "classManagementType lin"
  echo "targetClassNumber $classes"
  echo "temperatureProfile 0 650 $end 650"
  echo "nodes $count"
  awk -v n="$count" -v end="$end" 'BEGIN {
    for (i = 0; i < n; i++) printf "node %d %.6g 0 0 1e-9\n", i, i * 1e-3
    for (i = 0; i + 1 < n; i++) printf "connect %d %d 1e-6\n", i, i + 1
    for (i = 0; i < n; i++) {
      t = 700 - 100 * i / (n - 1)
      printf "nodeProperty %d %d temperatureProfile 0 %.6g %s %.6g\n", i, i, t, end, t
    }
  }'
}
# The first two processors the benchmark may run on, as "a,b".
first_two_processors() {
  awk '/^Cpus_allowed_list:/ {
    n = split($2, ranges, ",")
    for (i = 1; i <= n && count < 2; i++) {
      split(ranges[i], range, "-")
      last = range[2] == "" ? range[1] : range[2]
      for (p = range[1]; p <= last && count < 2; p++) { list = list (count ? "," : "") p; count++ }
    }
    print list
  }' /proc/self/status
}
# three_ways DATAFILE THREADS K BLOCKS: BLOCKS blocks of K runs on one
# thread, by default and on THREADS threads, the three in turn so that they
# meet the same load; prints the medians "one one_processor default
# default_processor every" (s per run).
three_ways() {
  local ones=() one_processors=() defaults=() default_processors=() everys=() wall processor
  for ((b = 0; b < $4; b++)); do
    read -r wall processor < <(timed "$binary" "$1" 1 "$3")
    ones+=("$wall") one_processors+=("$processor")
    read -r wall processor < <(timed "$binary" "$1" "" "$3")
    defaults+=("$wall") default_processors+=("$processor")
    read -r wall _ < <(timed "$binary" "$1" "$2" "$3")
    everys+=("$wall")
  done
  local list
  for list in ones one_processors defaults default_processors everys; do
    local -n values="$list"
    printf '%s ' "$(printf '%s\n' "${values[@]}" | median)"
  done
  echo
}
echo "f) Connected chains (700 K down to 600 K, lin): the threads of the default (used for the steps"
echo "   where they are measured to be faster) against KALINOR_THREADS=1, and against every thread at"
echo "   every step (KALINOR_THREADS=<processors>); wall times per run, medians, the three in turn, and"
echo "   in parentheses the processor times of the default and of one thread. The default should be no"
echo "   slower than one thread on short chains, and faster on the long one. The chains of 2, 5 and 10"
echo "   nodes over 1e5 s (100 classes) are short against the default's measuring: after its first tenth"
echo "   of a second on one thread, it has time to try the threads a few times at most, or none when the"
echo "   chain ends first; those of 1e7 s with 1000 classes last long enough for it to measure both ways"
echo "   again and again"
settings=("all $cores cores")
[ "$cores" -gt 2 ] && settings+=("2 cores (taskset)" "all $cores cores, $((cores / 2)) kept busy")
for setting in "${settings[@]}"; do
  echo "   $setting:"
  launch=()
  processors="$cores"
  case "$setting" in
    2\ cores*)
      launch=(taskset -c "$(first_two_processors)")
      processors=2 ;;
    *busy)
      for ((b = 0; b < cores / 2; b++)); do
        (while :; do :; done) &
        busy+=($!)
      done ;;
  esac
  for chain_case in 2 5 10 "5 1e7 1000" "10 1e7 1000" "$chain"; do
    read -r length end classes <<<"$chain_case"
    threads_chain $chain_case >"$work/threads.txt"
    # Runs of a few hundredths of a second in blocks of ten, more blocks.
    if [ "$length" -ge 50 ] || [ -n "$end" ]; then
      read -r one one_processor default default_processor every < <(three_ways "$work/threads.txt" "$processors" 1 "$runs")
    else
      read -r one one_processor default default_processor every < <(three_ways "$work/threads.txt" "$processors" 10 $((2 * runs + 1)))
    fi
    share="$(ratio "$default" "$one")"
    if [ "$length" -le 10 ]; then
      target="<= 1.05: $(verdict "$share" 1.05 "<=")"
    else
      target="< 1: $(verdict "$share" 0.999 "<=")"
    fi
    printf '     %-4s nodes, %-4s s, %-4s classes  one thread %8.4f s  default %8.4f s (processor %8.4f s, one thread %8.4f s)  every thread %8.4f s  default / one %6.3f (target %s)\n' \
      "$length" "${end:-1e5}" "${classes:-100}" "$one" "$default" "$default_processor" "$one_processor" "$every" "$share" "$target"
  done
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  busy=()
done
launch=()
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
