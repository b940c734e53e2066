#!/usr/bin/env bash
# bench/fuzz_rates.sh REFERENCE_BUILD [SECONDS] [HARNESS...]: the inputs per second of fuzz
# harnesses of this tree's build-fuzz/ and of another tree's (a build-fuzz/ folder made by
# fuzz/run.sh there, for example of main), run side by side for SECONDS (default 300), each
# from the seeds of its own tree's fuzz/seeds.py (as its fuzz/run.sh seeds it) and an empty
# corpus, each on an X server of its own; prints both rates and their ratio. Default
# harnesses: track and terrain. Parallelism: twice the harnesses.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
reference="${1:?usage: bench/fuzz_rates.sh REFERENCE_BUILD [SECONDS] [HARNESS...]}"
seconds="${2:-300}"
shift $(($# < 2 ? $# : 2))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(track terrain)
cd "$here"
. tests/sanitizer_env.sh
work=$(mktemp -d /tmp/qvfuzzrates.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 fuzz/seeds.py build-fuzz/bin/zzzz.qva "$work/this-seeds" >/dev/null
python3 "$reference/../fuzz/seeds.py" "$reference/bin/zzzz.qva" "$work/reference-seeds" >/dev/null
for name in "${names[@]}"; do
    for side in this reference; do
        build="$here/build-fuzz"
        [ "$side" = reference ] && build="$reference"
        mkdir -p "$work/$side-$name"
        nice tests/with_display.sh "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 \
            -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$work/" "$work/$side-$name" \
            "$work/$side-seeds/$name" >"$work/$side-$name.log" 2>&1 &
    done
done
wait
printf '%-10s %14s %14s %8s\n' harness this/s reference/s ratio
for name in "${names[@]}"; do
    rate() {
        local log="$work/$1-$name.log"
        local runs secs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
        awk -v r="${runs:-0}" -v s="${secs:-0}" 'BEGIN { printf "%.1f", (s > 0 ? r / s : 0) }'
    }
    a=$(rate this)
    b=$(rate reference)
    printf '%-10s %14s %14s %8s\n' "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
done
