#!/bin/sh
# bench/robot_races.sh [BUILD [JOBS [STARTS]]]: 3-lap races of 8 and of 40 computer riders on
# both default tracks at every skill, each in a fresh user folder (qv-ride --race --watch), and
# one table row per track, skill and field over STARTS starts (default 5, at most 8; start k
# resets the race at the k-th tick of START_TICKS, which gives the roster another order and the
# gates another drop time; none is a multiple of 1000, so that none is a start tuned before).
# Per row: riders completing all laps (in all, and in each start), throws, stalls (20 s with
# under 15 ft of movement), pairs within 3 ft for 5 s or more and the longest such spell, the
# leader's mean time, the starts that ended within one lap of the leader (the leader's mean
# lap), how long after the leader's finish each start ended, in leader laps and against the
# lap the last rider to finish was riding when the leader took the flag, the longest first
# lap, gates skipped and riders put back on the course (in all, and in each start), and the
# longest wait of a rider for its next gate.
# A start that had not ended after 600 s on testfield or 1800 s on rabbithill (counted from
# the reset) counts as "stopped". JOBS races run side by side (default 4), niced.
# ROBOT_TRACKS, ROBOT_SKILLS and ROBOT_FIELDS (lists) pick some rows only, for a quick look;
# with ROBOT_KEEP set the races' folders are kept (their path goes to stderr). ROBOT_LAPS sets
# the laps of every race (default 3). With ROBOT_REST set every race runs on 20 s after it is
# over (qv-ride --after 20), and a second table says where the finished riders came to rest:
# per start the closest pair of finished riders (ft between the frame bodies), the pairs closer
# than 3 ft, the most riders within 3 ft of one of them, the fastest finished rider's speed
# (ft/s), the riders that found no spot to rest, the farthest any stands from its spot (ft), and
# the times a moving finished rider came within 5 ft of one at rest, with the closest of those
# approaches (ft; "-": none).
build=${1:-build}
jobs=${2:-4}
starts=${3:-5}
START_TICKS="537 2371 7919 40961 123457 311 16661 65537"
tracks=${ROBOT_TRACKS:-rabbithill testfield}
skills=${ROBOT_SKILLS:-novice amateur expert}
fields=${ROBOT_FIELDS:-40 8}
ROBOT_LAPS=${ROBOT_LAPS:-3}
ROBOT_AFTER=${ROBOT_REST:+--after 20}
export ROBOT_LAPS ROBOT_AFTER
work=$(mktemp -d)
cd "$build/bin"
# qv-ride's number plates need a GL context: without a display SDL's offscreen driver gives
# one, taken only when named.
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

# One race: track skill riders start, its watch line into the work folder.
race='track=$1 skill=$2 riders=$3 start=$4 tick=$5
home=$0/$track-$skill-$riders-$start
mkdir -p "$home"
seconds=600
[ "$track" = rabbithill ] && seconds=1800
XDG_DATA_HOME=$home QV_HOME=$PWD nice ./qv-ride --race --laps "$ROBOT_LAPS" --robots "$riders" \
    --skill "$skill" --track "$track" --watch --seconds $seconds \
    --reset-tick "$tick" $ROBOT_AFTER >"$home/out.txt" 2>&1
grep "^watch " "$home/out.txt" >"$0/$track-$skill-$riders.$start" || echo "watch none" >"$0/$track-$skill-$riders.$start"
grep "^rest " "$home/out.txt" >"$0/rest-$track-$skill-$riders.$start" || echo "rest none" >"$0/rest-$track-$skill-$riders.$start"'

# The longest races first, so that the last to finish is not one of them.
for track in $tracks; do
    for riders in $fields; do
        for skill in $skills; do
            start=0
            for tick in $START_TICKS; do
                [ $start -lt "$starts" ] || break
                echo "$track $skill $riders $start $tick"
                start=$((start + 1))
            done
        done
    done
done | xargs -P "$jobs" -L 1 sh -c "$race" "$work"

# One table row per track, skill and field picked: the awk program $2 over that row's files
# "$work/$1TRACK-SKILL-RIDERS.START", in the order of the starts (a glob would put start 10
# before start 2).
table_rows() {
    for track in testfield rabbithill; do
        case " $tracks " in *" $track "*) ;; *) continue ;; esac
        for skill in $skills; do
            for riders in 8 40; do
                case " $fields " in *" $riders "*) ;; *) continue ;; esac
                ls "$work/$1$track-$skill-$riders".* | sort -V | xargs -r cat |
                    awk -v t="$track" -v s="$skill" -v n="$riders" -v laps="$ROBOT_LAPS" "$2"
            done
        done
    done
}
WATCH_ROW='
$2 == "none" {
    starts++; stopped++; each = each sep "-"; sep = ", "; ends = ends esep "no result"; esep = ", "
    skips = skips sep2 "-"; backs = backs sep2 "-"; sep2 = ", "; next
}
{
    split($3, c, "/"); done += c[1]; all += c[2]; each = each sep c[1]; sep = ", "
    throws += $5; stalls += $7; pairs += $9; if ($11 > closest) closest = $11
    if ($19 > waited) waited = $19; putback += $21; if ($25 > first_lap) first_lap = $25
    skipped += $27; skips = skips sep2 $27; backs = backs sep2 $21; sep2 = ", "
    starts++
    if ($17 != 1) { stopped++; ends = ends esep "stopped"; esep = ", "; next }
    leader += $13; lap = $13 / laps; over = $15 - $13
    within += over <= lap
    ends = ends esep sprintf("+%.1f s (%.2f; %.1f s)", over, over / lap, $23); esep = ", "
}
END {
    if (!starts) { printf "| \"%s\" | %s | %s | no result |\n", t, s, n; exit }
    ended = starts - stopped
    printf "| \"%s\" | %s | %s | %d/%d (%s) | %d | %d | %d (longest %.1f s) | %s | %d of %d | %s | %.1f s | %d (%s) | %d (%s) | %.1f s |\n",
        t, s, n, done, all, each, throws, stalls, pairs, closest,
        ended ? sprintf("%.1f s", leader / ended) : "-", within, starts, ends, first_lap, skipped, skips, putback, backs, waited
}'
REST_ROW='
function add(v) { return v == "" ? "-" : v }
function approach(v) { return v == "" || v < 0 ? "-" : v }
$2 == "none" { c = c sep "-"; p = p sep "-"; m = m sep "-"; f = f sep "-"; k = k sep "-"; x = x sep "-"; q = q sep "-"; a = a sep "-"; sep = ", "; next }
{ c = c sep $5; p = p sep $7; m = m sep $11; f = f sep $9; k = k sep add($13); x = x sep add($15); q = q sep add($17); a = a sep approach($19); sep = ", " }
END { printf "| \"%s\" | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", t, s, n, c, p, m, f, k, x, q, a }'

echo "| track | skill | riders | completed $ROBOT_LAPS laps | throws | stalls | pairs within 3 ft for 5 s | leader | ended within a leader lap | end after the leader (leader laps; last rider's lap) | longest first lap | skipped gates (per start) | put back (per start) | longest wait for a gate |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
table_rows "" "$WATCH_ROW"
if [ -n "$ROBOT_REST" ]; then
    echo
    echo "| track | skill | riders | closest pair of finished riders (ft, per start) | pairs within 3 ft | most within 3 ft of one | fastest (ft/s) | without a spot | farthest from its spot (ft) | passes within 5 ft of one at rest | closest pass (ft) |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
    table_rows rest- "$REST_ROW"
fi
if [ -n "$ROBOT_KEEP" ]; then echo "races kept in $work" >&2; else rm -rf "$work"; fi
