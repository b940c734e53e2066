#!/usr/bin/env bash
# Runs every test program as one process: each program whole in its own order, whole shuffled
# with each seed, whole repeated, then each of its test suites alone (--gtest_filter='suite.*'),
# JOBS runs at a time, each on an X server of its own. A test that passes only in a process of
# its own, or only in one order, leaks state into the next one or leans on what ran before it.
#   tests/one_process.sh [--seeds=S,S,...] [--repeat=N] [BUILD] [JOBS] [PROGRAM...]
#   (seeds: 7,42,1234, none with --seeds=; repeat: 2, none with 1; BUILD: build; JOBS: 4;
#   PROGRAM: all)
set -u
seeds=7,42,1234
repeat=2
while [ $# -gt 0 ]; do
    case "$1" in
        --seeds=*) seeds=${1#--seeds=} ;;
        --repeat=*) repeat=${1#--repeat=} ;;
        -*) echo "one_process: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
    shift
done
case "$seeds,$repeat" in
    *[!0-9,]*) echo "one_process: seeds and repeat are numbers" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 2
jobs=${2:-4}
shift $(($# < 2 ? $# : 2))
out="$build/one_process"
rm -rf "$out"
mkdir -p "$out"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=($(cd "$build/tests" && ls *_tests))
runs="$out/runs.txt"
: >"$runs"
# One line a run: the program, its filter, then its other options. The whole programs first,
# so the last runs to end are short ones.
for p in "${programs[@]}"; do
    [ -x "$build/tests/$p" ] || { echo "one_process: no program $build/tests/$p" >&2; exit 2; }
    echo "$p *" >>"$runs"
    for s in ${seeds//,/ }; do
        echo "$p * --gtest_shuffle --gtest_random_seed=$s" >>"$runs"
    done
    if [ "${repeat:-1}" -gt 1 ]; then
        echo "$p * --gtest_repeat=$repeat" >>"$runs"
    fi
done
for p in "${programs[@]}"; do
    "$build/tests/$p" --gtest_list_tests | grep -v '^ ' | sed 's/ *#.*//; s/\.$//' |
        while read -r suite; do echo "$p $suite.*" >>"$runs"; done
done
export SDL_AUDIODRIVER=dummy here build out
# One run: the program, its filter and options; its output kept when it fails. The 40-minute
# guard only stops a hang (a test's own hang guard is 10 minutes).
one_run() {
    local p="$1" filter="$2"
    shift 2
    local name="${p}_${filter//[^A-Za-z0-9_]/_}"
    for a in "$@"; do name="${name}_${a//[^A-Za-z0-9_]/}"; done
    if timeout 2400 "$here/with_display.sh" "$build/tests/$p" --gtest_filter="$filter" "$@" >"$out/$name.log" 2>&1; then
        echo "pass $p $filter $*"
        rm -f "$out/$name.log"
    else
        echo "FAIL $p $filter $* (status $?, $out/$name.log)"
    fi
}
export -f one_run
start=$SECONDS
xargs -P "$jobs" -L 1 bash -c 'one_run "$@"' one_run <"$runs" | tee "$out/summary.txt"
total=$(wc -l <"$runs")
failed=$(grep -c '^FAIL' "$out/summary.txt")
echo "one_process: $total runs ($((total - failed)) passed, $failed failed) in $((SECONDS - start)) s"
[ "$failed" -eq 0 ]
