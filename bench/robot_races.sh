#!/bin/sh
# bench/robot_races.sh [BUILD [JOBS]]: 3-lap races of 8 and of 40 computer riders on both
# default tracks at every skill, each in a fresh user folder (qv-ride --race --watch), and one
# table row per race: riders completing all laps, throws, stalls (20 s with under 15 ft of
# movement), pairs within 3 ft for 5 s or more and the longest such spell, the leader's time,
# when the race ended (seconds from the drop of the gates; "stopped" when it had not ended
# after 600 s on testfield or 1800 s on rabbithill, counted from the reset; after an ended race
# how long after the leader's finish, and the leader's mean lap), riders put back on the
# course, and the longest wait of a rider for its next gate.
# JOBS races run side by side (default 4), niced; run it under xvfb-run -a without a display.
build=${1:-build}
jobs=${2:-4}
work=$(mktemp -d)
cd "$build/bin"

race() {
    track=$1 skill=$2 riders=$3
    home=$work/$track-$skill-$riders
    mkdir -p "$home"
    # A race that has not ended by then counts as not ending (about five times the 3 laps).
    seconds=600
    [ "$track" = rabbithill ] && seconds=1800
    XDG_DATA_HOME=$home QV_HOME=$PWD nice ./qv-ride --race --laps 3 --robots "$riders" \
        --skill "$skill" --track "$track" --watch --seconds $seconds >"$home/out.txt" 2>&1
    grep '^watch ' "$home/out.txt" | awk -v t="$track" -v s="$skill" -v n="$riders" '{
        end = $17 == 1 ? $15 " s" : "stopped at " $15 " s"
        if ($17 == 1 && $13 > 0)
            end = sprintf("%s (+%.1f s; leader lap %.1f s)", end, $15 - $13, $13 / 3)
        printf "| \"%s\" | %s | %s | %s | %s | %s | %s (longest %s s) | %s s | %s | %s | %s s |\n",
            t, s, n, $3, $5, $7, $9, $11, $13, end, $21, $19
    }' >"$home/row.txt"
}

list=""
for track in testfield rabbithill; do
    for skill in novice amateur expert; do
        for riders in 8 40; do
            list="$list $track:$skill:$riders"
        done
    done
done
running=0
for item in $list; do
    IFS=: read -r track skill riders <<EOF
$item
EOF
    race "$track" "$skill" "$riders" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

echo "| track | skill | riders | completed 3 laps | throws | stalls | pairs within 3 ft for 5 s | leader | race ended | put back | longest wait for a gate |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for item in $list; do
    IFS=: read -r track skill riders <<EOF
$item
EOF
    cat "$work/$track-$skill-$riders/row.txt" 2>/dev/null || echo "| \"$track\" | $skill | $riders | no result |"
done
rm -rf "$work"
