#!/usr/bin/env bash
# bench/same_rides.sh [--save FILE | --check FILE] [--ride PATH] [--jobs N]
# Runs a table of qv-ride rides and races and prints one sha256 per case of the output with
# the ticks_per_second line (the only line that depends on the machine) left out. The races
# print their watch line too, so that a race stopped before any lap still shows how it went. With --save
# the table goes to FILE; with --check it is compared with FILE and any difference fails.
# Each case gets a fresh user folder, so learned lines and results of one run never feed the next.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ride="$here/build/bin/qv-ride"
mode=print file="" jobs=4
while [ $# -gt 0 ]; do
    case "$1" in
        --save | --check | --ride | --jobs)
            [ $# -ge 2 ] || { echo "same_rides: $1 wants a value" >&2; exit 2; } ;;
    esac
    case "$1" in
        --save) mode=save file="$2"; shift 2 ;;
        --check) mode=check file="$2"; shift 2 ;;
        --ride) ride="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        *) echo "usage: bench/same_rides.sh [--save FILE | --check FILE] [--ride PATH] [--jobs N]" >&2; exit 2 ;;
    esac
done
[ -x "$ride" ] || { echo "same_rides: no qv-ride at $ride (build first)" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" ${file:+--$mode "$file"} --ride "$ride" --jobs "$jobs"
fi

THROTTLE='0:throttle=0.7;4:steer=0.25;6:steer=-0.3,throttle=1;8:front_brake=1,rear_brake=1,throttle=0'
# name|arguments
CASES=(
"free1|--bikes 1 --seconds 10 --every 8 --auto-shift 1 --input $THROTTLE"
"free1_stab|--bikes 1 --seconds 8 --every 8 --aids stability100 --auto-shift 1 --input $THROTTLE"
"free1_arcade_lean|--bikes 1 --seconds 6 --every 8 --aids arcade --lean 0.6 --drop 2 --input 0:throttle=0.5,dab=1"
"free10|--bikes 10 --seconds 8 --every 16 --auto-shift 1 --input $THROTTLE"
"free40|--bikes 40 --seconds 4 --every 32 --auto-shift 1 --input $THROTTLE"
"free40_rabbithill|--track rabbithill --bikes 40 --seconds 3 --every 32 --auto-shift 1 --input 0:throttle=1"
"gates4_testfield|--race --laps 1 --driver gates --pace 0.5 --bikes 4 --seconds 45 --watch"
"gates1_rabbithill|--race --laps 1 --driver gates --pace 0.8 --bikes 1 --track rabbithill --seconds 40 --watch"
"robots8_testfield|--race --laps 1 --robots 8 --skill expert --track testfield --seconds 45 --watch"
"robots8_rabbithill|--race --laps 1 --robots 8 --skill novice --track rabbithill --seconds 30 --watch"
"robots40_testfield|--race --laps 1 --robots 40 --skill novice --track testfield --seconds 35 --watch"
"robots40_rabbithill|--race --laps 1 --robots 40 --skill expert --track rabbithill --seconds 35 --watch"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run_case() {
    local name="$1" args="$2" dir="$work/$1"
    mkdir -p "$dir/user"
    # shellcheck disable=SC2086
    if ! XDG_DATA_HOME="$dir/user" VORN_LOGFILE="$dir/log.txt" SDL_AUDIODRIVER=dummy \
        "$ride" $args > "$dir/out.txt" 2> "$dir/err.txt"; then
        echo "exit $?" >> "$dir/out.txt"
    fi
    grep -v '^ticks_per_second' "$dir/out.txt" | sha256sum | cut -d' ' -f1 > "$dir/sum"
}
running=0
for c in "${CASES[@]}"; do
    run_case "${c%%|*}" "${c#*|}" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
table="$work/table"
for c in "${CASES[@]}"; do
    printf '%s %s\n' "${c%%|*}" "$(cat "$work/${c%%|*}/sum")"
done > "$table"
case "$mode" in
    print) cat "$table" ;;
    save) cp "$table" "$file"; cat "$table" ;;
    check)
        if diff "$file" "$table"; then echo "same_rides: all $(wc -l < "$table") cases identical"
        else echo "same_rides: outputs differ from $file" >&2; exit 1; fi ;;
esac
