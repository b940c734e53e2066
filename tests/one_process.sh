#!/usr/bin/env bash
# Runs every test program as one process: each program whole, then each of its test suites
# alone (--gtest_filter='suite.*'), JOBS runs at a time, each on an X server of its own.
# A test that passes only in a process of its own leaks state into the next one.
#   tests/one_process.sh [BUILD] [JOBS] [PROGRAM...]   (BUILD: build, JOBS: 6, PROGRAM: all)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 2
jobs=${2:-6}
shift $(($# < 2 ? $# : 2))
out="$build/one_process"
rm -rf "$out"
mkdir -p "$out"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=($(cd "$build/tests" && ls *_tests))
runs="$out/runs.txt"
: >"$runs"
for p in "${programs[@]}"; do
    [ -x "$build/tests/$p" ] || { echo "one_process: no program $build/tests/$p" >&2; exit 2; }
    echo "$p *" >>"$runs"
    "$build/tests/$p" --gtest_list_tests | grep -v '^ ' | sed 's/ *#.*//; s/\.$//' |
        while read -r suite; do echo "$p $suite.*" >>"$runs"; done
done
export SDL_AUDIODRIVER=dummy here build out
# One run: the program and its filter; its output kept when it fails. The 20-minute guard
# only stops a hang.
one_run() {
    local name="$1_${2//[^A-Za-z0-9_]/_}"
    if timeout 1200 "$here/with_display.sh" "$build/tests/$1" --gtest_filter="$2" >"$out/$name.log" 2>&1; then
        echo "pass $1 $2"
        rm -f "$out/$name.log"
    else
        echo "FAIL $1 $2 (status $?, $out/$name.log)"
    fi
}
export -f one_run
start=$SECONDS
xargs -P "$jobs" -L 1 bash -c 'one_run "$@"' one_run <"$runs" | tee "$out/summary.txt"
total=$(wc -l <"$runs")
failed=$(grep -c '^FAIL' "$out/summary.txt")
echo "one_process: $total runs ($((total - failed)) passed, $failed failed) in $((SECONDS - start)) s"
[ "$failed" -eq 0 ]
