#!/bin/sh
# bench/finish_rest.sh [RIDE [JOBS [LAPS]]]: where the finished computer riders come to rest.
# Races of LAPS laps (default 1) of 8 and of 40 computer riders on both default tracks at every
# skill, two starts each (--reset-tick 537 and 7919), each in a fresh user folder, run on for
# 20 s after the race is over (qv-ride --after 20), and one table row per track, field and skill:
# per start the closest pair of finished riders (ft between the frame bodies), the pairs closer
# than 3 ft, the most riders within 3 ft of one of them, and the fastest finished rider's speed
# (ft/s). RIDE is the qv-ride to run (default build/bin/qv-ride; one of another build measures
# that build); JOBS races run side by side (default 4), niced. ROBOT_TRACKS, ROBOT_SKILLS and
# ROBOT_FIELDS (lists) pick some rows only.
ride=$(realpath "${1:-build/bin/qv-ride}")
jobs=${2:-4}
laps=${3:-1}
tracks=${ROBOT_TRACKS:-testfield rabbithill}
skills=${ROBOT_SKILLS:-novice amateur expert}
fields=${ROBOT_FIELDS:-8 40}
START_TICKS="537 7919"
[ -x "$ride" ] || { echo "finish_rest: no qv-ride at $ride" >&2; exit 2; }
if [ -z "$DISPLAY" ]; then
    exec xvfb-run -a "$0" "$ride" "$jobs" "$laps"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

race='track=$1 skill=$2 riders=$3 start=$4 tick=$5
home=$0/$track-$skill-$riders-$start
mkdir -p "$home"
XDG_DATA_HOME=$home SDL_AUDIODRIVER=dummy nice "$RIDE" --race --laps "$LAPS" --robots "$riders" \
    --skill "$skill" --track "$track" --seconds 1800 --reset-tick "$tick" --after 20 \
    >"$home/out.txt" 2>&1
grep "^rest " "$home/out.txt" >"$0/$track-$skill-$riders.$start" || echo "rest none" >"$0/$track-$skill-$riders.$start"'
export RIDE="$ride" LAPS="$laps"

for track in $tracks; do
    for riders in $fields; do
        for skill in $skills; do
            start=0
            for tick in $START_TICKS; do
                echo "$track $skill $riders $start $tick"
                start=$((start + 1))
            done
        done
    done
done | xargs -P "$jobs" -L 1 sh -c "$race" "$work"

echo "| track | riders | skill | closest pair (ft, per start) | pairs within 3 ft | most within 3 ft of one | fastest (ft/s) |"
echo "|---|---|---|---|---|---|---|"
for track in $tracks; do
    for riders in $fields; do
        for skill in $skills; do
            ls "$work/$track-$skill-$riders".* | sort -V | xargs -r cat | awk -v t="$track" -v s="$skill" -v n="$riders" '
            $2 == "none" { c = c sep "-"; p = p sep "-"; m = m sep "-"; f = f sep "-"; sep = ", "; next }
            { c = c sep $5; p = p sep $7; m = m sep $11; f = f sep $9; sep = ", " }
            END { printf "| \"%s\" | %s | %s | %s | %s | %s | %s |\n", t, n, s, c, p, m, f }'
        done
    done
done
