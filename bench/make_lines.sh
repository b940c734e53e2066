#!/bin/sh
# bench/make_lines.sh BUILD: the racing lines shipped in tools/lines/, learned by the game
# itself from nothing. Four gate drivers (personality 0; more ride in a pack and bring each
# other down) ride each track in lanes across the course at the pace of each skill, in sixteen
# races or more with lanes from 6 to 10 ft, standing on different starting gates in each race so that
# the first segment has lines from the whole row; the
# game's line learning keeps what they rode, and qv-ride writes the lines file at the end as
# the game's shutdown does. Every slot rides the same bike setup: a new bike's (--aids default).
# A driver that gets stuck does not hold the race up: each race is limited in time. Each track
# and skill learns in a user folder of its own, the six of them side by side (niced).
set -e
build=${1:-build}
root=$(pwd)
work=$(mktemp -d)
cd "$build/bin"
# qv-ride's number plates need a GL context: without a display SDL's offscreen driver gives
# one, taken only when named.
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

# track skill pace seconds gate-step lane lane-step
learn() {
    track=$1 skill=$2 pace=$3 seconds=$4 step=$5 lane=$6 lane_step=$7
    home=$work/$track-$skill
    mkdir -p "$home/Qorvane/$track"
    # A lines file of no segments: the shipped lines are not read, the table starts empty.
    echo "ct03 0" >"$home/Qorvane/$track/lines_$skill"
    # Sixteen races, then more (up to 96 in all) while a segment holds fewer than 12 lines:
    # a jump whose landing touches the swingarm down voids many rides of its segment.
    race=0
    while [ $race -lt 96 ]; do
        if [ $race -ge 16 ]; then
            fewest=$(python3 "$root/bench/line_counts.py" "$home/Qorvane/$track/lines_$skill" | awk '{print $5}')
            [ "${fewest:-0}" -ge 12 ] && break
        fi
        lanes=$((lane + lane_step * (race % 5)))
        first=$((race % step))
        XDG_DATA_HOME=$home QV_HOME=$PWD nice ./qv-ride --race --laps 3 --driver gates \
            --pace "$pace" --bikes 4 --lanes $lanes --grid "$first,$step" --skill "$skill" \
            --track "$track" --seconds "$seconds" >/dev/null 2>&1 || true
        race=$((race + 1))
    done
    echo "$track $skill: $race races" >&2
}

# track, seconds per race, gate step (the four drivers stand that many gates apart), and the
# lanes: from the first width in steps of the second
for row in "testfield 200 10 6 2" "rabbithill 800 10 6 1"; do
    set -- $row
    track=$1 seconds=$2 step=$3 lane=$4 lane_step=$5
    for skill_pace in "novice 0.30" "amateur 0.45" "expert 0.60"; do
        set -- $skill_pace
        learn "$track" "$1" "$2" "$seconds" "$step" "$lane" "$lane_step" &
    done
done
wait

# Rabbithill's double (table segments 4 and 14, from gate 13 on): at the amateur pace the
# gate drivers leave its face at 28 to 31 ft/s and land on the far hump's face, where riders
# on those lines are thrown; at the novice pace they drop into the gap and ride up the far
# face, at the expert pace they clear it. The amateur lines there are those of the novice pace.
python3 "$root/bench/line_splice.py" "$work/rabbithill-amateur/Qorvane/rabbithill/lines_amateur" \
    "$work/rabbithill-novice/Qorvane/rabbithill/lines_novice" 4,14

for track in testfield rabbithill; do
    mkdir -p "$root/tools/lines/$track"
    for skill in novice amateur expert; do
        gzip -9 -n -c "$work/$track-$skill/Qorvane/$track/lines_$skill" >"$root/tools/lines/$track/lines_$skill.gz"
    done
done
rm -rf "$work"
