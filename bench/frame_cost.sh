#!/usr/bin/env bash
# bench/frame_cost.sh [BUILD [OTHER_BUILD]] [--runs N] [--seconds S] [--pictures] [--raster] [--shares]
#                     [--frozen] [--together] [--skip]
# The frame's cost as a player without a GPU driver meets it: Mesa's llvmpipe with one raster
# thread, 1024x768 under Xvfb. Records a race of 8 computer riders and one of 1 on rabbithill
# with the game's own race and demo code, then plays each demo back with the game's frame loop
# and prints the frames per second from the drop for S seconds of race (default 30): 8 riders
# in the chase view and in first person, 1 rider in the chase view. With OTHER_BUILD both
# builds play each case in turn, RUNS times (default 3), and the ratio of the medians is
# printed (BUILD over OTHER_BUILD). Every frame stands for 1/16 s of race, so both builds draw
# the same frames. qv-frame-cost is compiled against each build folder's own libraries.
# With --pictures and two builds it only saves the frame of the 8-rider demo at S seconds after
# the drop (chase view, 512x384, no instruments) from each: docs/frame_after.png from BUILD,
# docs/frame_before.png from OTHER_BUILD.
# With --shares each case is played once with BUILD under `perf record`, and the raster
# thread's samples are printed by compiled drawing program (bench/frame_cost/raster_shares.py).
# With --together and two builds each pair plays both builds at once, each on an X server of its
# own: a shared machine whose speed drifts from minute to minute then slows both alike, where
# in turn one build may meet a quiet minute and the other a busy one. The build that ends
# first plays on beside the other until it ends, so that neither plays any part alone.
# With --skip (one build) the demos of 8 and 40 riders are played to half S after the drop;
# there the CPU milliseconds of a frame (raster and game thread, as --frozen counts them, with
# its ticks) are set against those of a skip on and of a skip back by 1 s (the game thread: a
# skip draws nothing), 10 of each, RUNS times; "--accurate-skip" is shown beside them.
# With --frozen each play instead stops at four moments (a quarter, half, three quarters and
# all of S after the drop), draws 10 frames of each without ticks and prints the CPU
# milliseconds per frame of llvmpipe's raster thread and the game's thread together, then the
# game thread's alone: steadier than the frame rate on a loaded machine, without the race's
# own work; the ratio is then OTHER_BUILD's milliseconds over BUILD's.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds=() runs=3 seconds=30 pictures="" raster="" shares="" frozen="" together="" skip=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --pictures) pictures=1; shift ;;
        --raster) raster=1; shift ;;
        --shares) shares=1; shift ;;
        --frozen) frozen=1; shift ;;
        --together) together=1; shift ;;
        --skip) skip=1; shift ;;
        -*) echo "usage: bench/frame_cost.sh [BUILD [OTHER_BUILD]] [--runs N] [--seconds S] [--pictures] [--raster] [--shares] [--frozen] [--together] [--skip]" >&2; exit 2 ;;
        *) builds+=("$(cd "$1" && pwd)"); shift ;;
    esac
done
[ ${#builds[@]} -gt 0 ] || builds=("$here/build")
[ ${#builds[@]} -le 2 ] || { echo "frame_cost: at most two build folders" >&2; exit 2; }
[ ${#builds[@]} -eq 2 ] || [ -n "$skip" ] || runs=1
if [ -n "$together" ] && { [ ${#builds[@]} -ne 2 ] || [ -n "$raster$shares$frozen$pictures" ]; }; then
    echo "frame_cost: --together wants two build folders and no other mode" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/compile_against.sh
. "$here/bench/compile_against.sh"

# A user folder with a windowed game in it.
user_folder() {
    mkdir -p "$1/Qorvane"
    printf 'video_mode=Windowed\n' >"$1/Qorvane/config"
}

game_env() {
    local home="$1" build="$2"
    shift 2
    XDG_DATA_HOME="$home" QV_HOME="$build/bin" VORN_LOGFILE="$home/log.txt" SDL_AUDIODRIVER=dummy \
        LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 "$@"
}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "${builds[@]}" --runs "$runs" --seconds "$seconds" ${pictures:+--pictures} ${raster:+--raster} ${shares:+--shares} ${frozen:+--frozen} ${together:+--together} ${skip:+--skip}
fi

for i in "${!builds[@]}"; do
    bench_compile "${builds[$i]}" "$here/bench/frame_cost/qv_frame_cost.cpp" "$work/qv-frame-cost$i"
done

# The demos, made with the first build: the same file for both.
riders_list="8 1"
[ -z "$pictures" ] || riders_list=8
[ -z "$skip" ] || riders_list="8 40"
for riders in $riders_list; do
    home="$work/record$riders"
    user_folder "$home"
    game_env "$home" "${builds[0]}" nice "$work/qv-frame-cost0" record "$riders" "$((seconds + 2))" \
        >/dev/null 2>"$work/record$riders.err" || { cat "$work/record$riders.err" >&2; exit 1; }
    cp "$home/Qorvane/demos/default.qvdemo" "$work/race$riders.qvdemo"
done

play() {
    local i="$1" riders="$2" view="$3" home profile=()
    home="$work/play$i$riders$view"
    rm -rf "$home"
    user_folder "$home"
    if [ -n "$frozen" ]; then
        game_env "$home" "${builds[$i]}" nice "$work/qv-frame-cost$i" freeze "$work/race$riders.qvdemo" "$view" \
            "$seconds" 10 2>"$home.err" >"$home.out" || { cat "$home.err" >&2; exit 1; }
        sed -n 's/.* game_ms \([0-9.]*\) cpu_ms \([0-9.]*\)/\2\/\1/p' "$home.out"
        return
    fi
    [ -z "$shares" ] || profile=(perf record -q -F 999 -o "$home.perf")
    game_env "$home" "${builds[$i]}" nice "${profile[@]}" "$work/qv-frame-cost$i" play "$work/race$riders.qvdemo" "$view" \
        "$seconds" 2>"$home.err" >"$home.out" &
    local job=$! ticks=0 pid="" t v
    while [ -n "$raster" ] && kill -0 "$job" 2>/dev/null; do
        [ -n "$pid" ] || pid=$(pgrep -f "$work/qv-frame-cost$i play" | head -1 || true)
        for t in ${pid:+/proc/$pid/task/*}; do
            grep -q '^llvmpipe-0' "$t/comm" 2>/dev/null || continue
            v=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null) && [ -n "$v" ] && ticks=$v
        done
        sleep 0.1
    done
    wait "$job"
    local fps frames
    fps=$(sed -n 's/.* fps //p' "$home.out")
    frames=$(sed -n 's/^frames \([0-9]*\) .*/\1/p' "$home.out")
    if [ -n "$raster" ] && [ -n "$frames" ] && [ "$frames" -gt 0 ]; then
        fps="$fps/$(echo "$ticks * 1000 / $(getconf CLK_TCK) / $frames" | bc -l | xargs printf '%.1f')"
    fi
    echo "$fps"
}

# Two X servers free now, for a pair played at once.
free_displays() {
    local n=$((100 + $$ % 800)) found=()
    while [ ${#found[@]} -lt 2 ]; do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || found+=("$n")
        n=$((n + 1))
    done
    echo "${found[@]}"
}

# Build i's play of the case on X server number display, from a fresh user folder home, its
# output in home.out and home.err.
play_on_display() {
    local i="$1" riders="$2" view="$3" display="$4" home="$5"
    rm -rf "$home"
    user_folder "$home"
    game_env "$home" "${builds[$i]}" xvfb-run -n "$display" -s "-screen 0 1024x768x24" \
        nice "$work/qv-frame-cost$i" play "$work/race$riders.qvdemo" "$view" "$seconds" 2>"$home.err" >"$home.out"
}

# Build i's play of the case again and again, for company, until it is stopped.
play_company() {
    while :; do
        play_on_display "$@" "$work/company$1" || true
    done
}

# Both builds' plays of one case at once, each under its own X server: "fps_a fps_b". The one
# that ends first plays on beside the other, so that neither plays any part alone.
play_together() {
    local riders="$1" view="$2" i displays jobs=()
    read -r -a displays <<<"$(free_displays)"
    for i in 0 1; do
        play_on_display "$i" "$riders" "$view" "${displays[$i]}" "$work/play$i$riders$view" &
        jobs+=($!)
    done
    while kill -0 "${jobs[0]}" 2>/dev/null && kill -0 "${jobs[1]}" 2>/dev/null; do
        sleep 0.2
    done
    local last=0 company  # last: the one still playing
    kill -0 "${jobs[0]}" 2>/dev/null || last=1
    wait "${jobs[$((1 - last))]}" || { cat "$work/play$((1 - last))$riders$view.err" >&2; exit 1; }
    set -m  # the company in a process group of its own, its X server with it
    play_company "$((1 - last))" "$riders" "$view" "${displays[$((1 - last))]}" &
    company=$!
    set +m
    wait "${jobs[$last]}" || { kill -- "-$company"; cat "$work/play$last$riders$view.err" >&2; exit 1; }
    kill -- "-$company"
    wait "$company" 2>/dev/null || true
    while kill -0 -- "-$company" 2>/dev/null; do
        sleep 0.2
    done
    echo "$(sed -n 's/.* fps //p' "$work/play0$riders$view.out") $(sed -n 's/.* fps //p' "$work/play1$riders$view.out")"
}

if [ -n "$skip" ]; then
    printf '| riders | run | frame ms | skip on ms | skip back ms | on / frame | back / frame | accurate on ms |\n'
    printf '|---|---|---|---|---|---|---|---|\n'
    for riders in 8 40; do
        for r in $(seq "$runs"); do
            home="$work/skip$riders"
            rm -rf "$home"
            user_folder "$home"
            game_env "$home" "${builds[0]}" nice "$work/qv-frame-cost0" skip "$work/race$riders.qvdemo" "$seconds" 10 \
                2>"$home.err" >"$home.out" || { cat "$home.err" >&2; exit 1; }
            awk -v n="$riders" -v r="$r" '{ printf "| %s | %s | %.2f | %.3f | %.3f | %.4f | %.4f | %.2f |\n", n, r, $2, $4, $6,
                                             $4 / $2, $6 / $2, $8 }' "$home.out"
        done
    done
    exit 0
fi

if [ -n "$pictures" ]; then
    [ ${#builds[@]} -eq 2 ] || { echo "frame_cost: --pictures wants two build folders" >&2; exit 2; }
    for i in 0 1; do
        home="$work/shot$i"
        user_folder "$home"
        game_env "$home" "${builds[$i]}" nice "$work/qv-frame-cost$i" shot "$work/race8.qvdemo" chase "$seconds" \
            512 384 >/dev/null 2>"$home.err" || { cat "$home.err" >&2; exit 1; }
    done
    mkdir -p "$here/docs"
    cp "$work/shot0/Qorvane/screenshot001.png" "$here/docs/frame_after.png"
    cp "$work/shot1/Qorvane/screenshot001.png" "$here/docs/frame_before.png"
    echo "docs/frame_after.png and docs/frame_before.png: the 8-rider demo $seconds s after the drop"
    exit 0
fi

if [ -n "$shares" ]; then
    for c in "8 chase" "8 first" "1 chase"; do
        set -- $c
        fps=$(play 0 "$1" "$2")
        printf '%s riders, %s (%s fps): %s\n' "$1" "$2" "$fps" "$("$here/bench/frame_cost/raster_shares.py" "$work/play0$1$2.perf")"
    done
    exit 0
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

unit=fps
[ -z "$frozen" ] || unit="CPU ms"
if [ ${#builds[@]} -eq 1 ]; then
    printf '| case | %s |\n|---|---|\n' "$unit"
else
    printf '| case | run | %s %s | %s %s |\n|---|---|---|---|\n' "${builds[0]}" "$unit" "${builds[1]}" "$unit"
fi
summary=""
for c in "8 chase" "8 first" "1 chase"; do
    set -- $c
    : >"$work/a" ; : >"$work/b"
    for r in $(seq "$runs"); do
        if [ -n "$together" ]; then
            read -r a b <<<"$(play_together "$1" "$2")"
        else
            a=$(play 0 "$1" "$2")
            if [ ${#builds[@]} -eq 1 ]; then
                printf '| %s riders, %s | %s |\n' "$1" "$2" "$a"
                continue
            fi
            b=$(play 1 "$1" "$2")
        fi
        echo "${a%%/*}" >>"$work/a"
        echo "${b%%/*}" >>"$work/b"
        printf '| %s riders, %s | %d | %s | %s |\n' "$1" "$2" "$r" "$a" "$b"
    done
    if [ ${#builds[@]} -eq 2 ]; then
        ma=$(median <"$work/a") mb=$(median <"$work/b")
        ratio=$(echo "$ma / $mb" | bc -l)
        [ -z "$frozen" ] || ratio=$(echo "$mb / $ma" | bc -l)
        summary+=$(printf '| %s riders, %s | %s | %s | %.2f |' "$1" "$2" "$ma" "$mb" "$ratio")$'\n'
    fi
done
if [ -n "$summary" ]; then
    printf '\n| case | median %s | median %s (other) | ratio |\n|---|---|---|---|\n%s' "$unit" "$unit" "$summary"
fi
