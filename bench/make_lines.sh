#!/bin/sh
# bench/make_lines.sh BUILD: the racing lines shipped in tools/lines/, learned by the game
# itself. Gate drivers (personality 0) ride each track in lanes across the course at the pace
# of each skill, in several races with different lane widths; the game's line learning keeps
# what they rode, and qv-ride writes the lines file at the end as the game's shutdown does.
# A driver that gets stuck does not hold the race up: each race is limited in time. The races
# start from the lines in the build's data, so for lines made from nothing remove tools/lines
# and rebuild the data first.
set -e
build=${1:-build}
home=$(mktemp -d)
cd "$build/bin"
for row in "testfield 200" "rabbithill 800"; do
    set -- $row
    track=$1 seconds=$2
    for skill_pace in "novice 0.30" "amateur 0.45" "expert 0.60"; do
        set -- $skill_pace
        for lanes in 8 5 10 3 6 9; do
            XDG_DATA_HOME=$home QV_HOME=$PWD ./qv-ride --race --laps 3 --driver gates --pace $2 \
                --bikes 8 --lanes $lanes --skill $1 --track $track --seconds $seconds >/dev/null 2>&1
        done
        mkdir -p "$OLDPWD/tools/lines/$track"
        gzip -9 -n -c "$home/Qorvane/$track/lines_$1" >"$OLDPWD/tools/lines/$track/lines_$1.gz"
    done
done
rm -rf "$home"
