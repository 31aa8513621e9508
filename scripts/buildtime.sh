#!/bin/sh
# Builds the test tree from scratch with ccache off and prints where the time
# went, read from ninja's log: wall and CPU time, the slowest compile units and
# links, and the share of compile, link, moc and rcc steps.
#   scripts/buildtime.sh [build folder] [--test]
# The folder (default build-time) is removed first. --test runs the tests
# afterwards as `make test` does and times them too.
set -eu
cd "$(dirname "$0")/.."
dir=build-time
run_tests=no
for a in "$@"; do
  case "$a" in
    --test) run_tests=yes ;;
    *) dir=$a ;;
  esac
done
jobs=${JOBS:-$(nproc)}
command -v ninja >/dev/null 2>&1 || { echo "buildtime: ninja is needed (make deps)" >&2; exit 1; }
rm -rf "$dir"
export CCACHE_DISABLE=1

# CPU time of everything the build starts, from the kernel's account of
# waited-for children.
cpu() { awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat; }
tick=$(getconf CLK_TCK)
start=$(date +%s.%N)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFX_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="${FX_TEST_FLAGS:--O1 -g1}" -DFX_BUILD_TESTS=ON >"$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
built=$(date +%s.%N)
tested=$built
if [ "$run_tests" = yes ]; then
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest -j "$jobs" >../"$dir.test.log" 2>&1) \
    || { tail -30 "$dir.test.log"; echo "buildtime: tests failed, see $dir.test.log" >&2; exit 1; }
  tested=$(date +%s.%N)
fi
cpu_ticks=$(cpu)

echo "== build of $(git rev-parse --short HEAD 2>/dev/null || echo tree) with $jobs jobs, ccache off"
awk -v s="$start" -v b="$built" -v t="$tested" -v c="$cpu_ticks" -v hz="$tick" 'BEGIN {
  printf "wall: build %.0f s", b - s
  if (t > b) printf ", tests %.0f s, together %.0f s", t - b, t - s
  printf "\ncpu (user+system, build and tests): %.1f min\n", c / hz / 60 }'

# .ninja_log v5: start ms, end ms, mtime, output, hash. A step that wrote
# several outputs appears once per output with the same times; count it once.
awk -F'\t' 'NR > 1 && !seen[$1 FS $2 FS $5]++ {
  d = ($2 - $1) / 1000.0; out = $4
  if (out ~ /\.o$/) { kind = "compile"; if (out ~ /qrc_[^\/]*\.cpp\.o$/) kind = "rcc" }
  else if (out ~ /_autogen\/(timestamp|mocs_compilation\.cpp)$/ || out ~ /moc_[^\/]*\.cpp$/) kind = "moc"
  else if (out ~ /qrc_[^\/]*\.cpp$/) kind = "rcc"
  else if (out ~ /\.(a|so)$/ || out !~ /\./) kind = "link"
  else kind = "other"
  total += d; share[kind] += d
  print kind "\t" d "\t" out > "/dev/stderr"
} END {
  printf "step time: %.1f min in all;", total / 60
  n = split("compile link moc rcc other", k, " ")
  for (i = 1; i <= n; i++) if (share[k[i]] > 0) printf " %s %.0f %%", k[i], 100 * share[k[i]] / total
  printf "\n"
}' "$dir/.ninja_log" 2>"$dir.steps.tsv"

for kind in compile link; do
  echo "-- 15 slowest ${kind}s (s)"
  awk -F'\t' -v k="$kind" '$1 == k { printf "%7.1f  %s\n", $2, $3 }' "$dir.steps.tsv" | sort -rn | head -15
done
