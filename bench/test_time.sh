#!/usr/bin/env bash
# bench/test_time.sh BUILD [OTHER_BUILD] [RUNS] [JOBS]: runs the whole test suite of each build
# folder RUNS times (default 3), alternating when two are given so that both meet the same
# load, with ctest -j JOBS (default the core count), and prints per run the wall time and the
# sum of the tests' own times; then the medians and, with two builds, their ratios. With two
# builds each runs only the tests that both have, so that the same cases are compared.
set -euo pipefail
a="$1"; b="${2:-}"; runs="${3:-3}"; jobs="${4:-$(nproc)}"
[ -d "$a/tests" ] || { echo "test_time: no tests in $a (build first)" >&2; exit 2; }
[ -z "$b" ] || [ -d "$b/tests" ] || { echo "test_time: no tests in $b (build first)" >&2; exit 2; }
results=$(mktemp)
trap 'rm -f "$results"' EXIT
names() { (cd "$1" && ctest -N | awk '/^ +Test +#/ {print $3}' | sort); }
# An -E pattern for the tests of $1 that $2 lacks (a pattern that matches nothing when none);
# test names hold only letters, digits, '_' and '.'.
extra_pattern() {
    local list
    list=$(comm -23 <(names "$1") <(names "$2") | sed 's/\./\\./g' | paste -sd '|')
    echo "^(${list:-no test has this name})\$"
}
declare -A skip
skip[$a]='^(no test has this name)$'
if [ -n "$b" ]; then
    skip[$a]=$(extra_pattern "$a" "$b")
    skip[$b]=$(extra_pattern "$b" "$a")
fi
one_run() {
    local dir="$1" log start end
    log=$(mktemp)
    start=$(date +%s.%N)
    (cd "$dir" && SDL_AUDIODRIVER=dummy ctest -j "$jobs" --timeout 600 -E "${skip[$dir]}" >"$log" 2>&1) || true
    end=$(date +%s.%N)
    local passed sum
    passed=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" || echo "? failed")
    sum=$(grep -Eo 'Passed +[0-9.]+ sec|Failed +[0-9.]+ sec' "$log" | awk '{s += $2} END {printf "%.1f", s}')
    printf '%s %s %s %s\n' "$dir" "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')" "$sum" "$passed" | tee -a "$results"
    rm -f "$log"
}
echo "build wall_s sum_of_tests_s result"
for ((r = 0; r < runs; r++)); do
    one_run "$a"
    [ -z "$b" ] || one_run "$b"
done
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for dir in "$a" ${b:+"$b"}; do
    wall=$(awk -v d="$dir" '$1 == d {print $2}' "$results" | median)
    sum=$(awk -v d="$dir" '$1 == d {print $3}' "$results" | median)
    echo "median $dir wall $wall s, sum of tests $sum s"
done
if [ -n "$b" ]; then
    wa=$(awk -v d="$a" '$1 == d {print $2}' "$results" | median); wb=$(awk -v d="$b" '$1 == d {print $2}' "$results" | median)
    sa=$(awk -v d="$a" '$1 == d {print $3}' "$results" | median); sb=$(awk -v d="$b" '$1 == d {print $3}' "$results" | median)
    awk -v wa="$wa" -v wb="$wb" -v sa="$sa" -v sb="$sb" \
        'BEGIN {printf "ratio first/second: wall %.2f, sum of tests %.2f\n", wa / wb, sa / sb}'
fi
