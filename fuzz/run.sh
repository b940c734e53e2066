#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [JOBS]: builds the libFuzzer harnesses with clang (build-fuzz/), seeds
# them from the data tool's output and runs every harness for SECONDS (default 20), at most
# JOBS (default 8) at a time, each on an X server of its own. Inputs that crash are kept in
# build-fuzz/fuzz-crashes/<harness>/ (the table counts this run's), the grown corpus in build-fuzz/fuzz-corpus/<harness>/,
# and a table of executions and crashes in build-fuzz/fuzz-summary.txt. Fails when any
# harness crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="${2:-8}"
out="$PWD/build-fuzz"

cxx=$(command -v clang++-14 || command -v clang++ || true)
cc=$(command -v clang-14 || command -v clang || true)
[ -n "$cxx" ] && [ -n "$cc" ] || { echo "fuzz/run.sh: clang is not installed (./build.sh fuzz installs it)" >&2; exit 2; }
CC="$cc" CXX="$cxx" cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target qv_fuzzers

# Each report ends its input as a crash; leaks count as well.
. tests/sanitizer_env.sh

seeds="$out/fuzz-seeds"
rm -rf "$seeds"
python3 fuzz/seeds.py build-fuzz/bin/zzzz.qva "$seeds"
# Seeds that the game makes itself: a fresh configuration and a recorded race.
QV_FUZZ_SEED_OUT="$seeds/config" "$out/fuzz/fuzz_config" >/dev/null 2>&1
mkdir -p "$seeds/client"
QV_FUZZ_SEED_OUT="$seeds/demo_play" tests/with_display.sh "$out/fuzz/fuzz_demo_play" >/dev/null 2>&1
QV_FUZZ_SEED_OUT="$seeds/client" tests/with_display.sh "$out/fuzz/fuzz_client" >/dev/null 2>&1
mkdir -p "$seeds/demo_header"
cp "$seeds/demo_play/"* "$seeds/demo_header/"


run_one() {
    local name="$1"
    local corpus="$out/fuzz-corpus/$name" crashes="$out/fuzz-crashes/$name"
    mkdir -p "$corpus" "$crashes"
    local seed_dir="$seeds/$name"
    [ -d "$seed_dir" ] || seed_dir=""
    nice tests/with_display.sh "$out/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$corpus" $seed_dir >"$out/fuzz-logs/$name.log" 2>&1 || true
}

mkdir -p "$out/fuzz-logs"
started="$out/fuzz-logs/.started"
touch "$started"
names=$(cd "$out/fuzz" && ls fuzz_* | sed 's/^fuzz_//' | grep -v '\.' | sort)
running=0
for name in $names; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
summary="$out/fuzz-summary.txt"
printf "%-12s %8s %12s %8s\n" reader seconds executions crashes >"$summary"
for name in $names; do
    log="$out/fuzz-logs/$name.log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    done_in=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    crashes=$(find "$out/fuzz-crashes/$name" -type f -newer "$started" | wc -l)
    [ "$crashes" -gt 0 ] && failed=1
    # A harness that crashed stops there: its time is then unknown ("-").
    printf "%-12s %8s %12s %8s\n" "$name" "${done_in:--}" "${execs:-?}" "$crashes" >>"$summary"
done
cat "$summary"
if [ "$failed" -ne 0 ]; then
    echo "fuzz/run.sh: crashes kept in $out/fuzz-crashes (logs in $out/fuzz-logs)" >&2
    exit 1
fi
