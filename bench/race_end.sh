#!/usr/bin/env bash
# bench/race_end.sh BUILD [OTHER_BUILD] [RUNS] [LAPS] [RIDERS]: the frame in which a recorded
# race of RIDERS (default 40) computer riders ends (its demo committed there) against the
# frames around it, on testfield, LAPS laps (default 3: a demo of about 42 MB with 40), RUNS
# times (default 2), the builds in turn. The game's frame loop draws every frame from the
# first finish on (1024x768, Mesa's llvmpipe with one raster thread, each frame 1/16 s of
# race). Each row: the frame's wall milliseconds, the medians of the 16 frames before and
# after, the ratio of the frame to the larger of the two, the demo's MB. Without a display it
# runs itself under xvfb-run.
# qv-race-end is compiled against each build folder's libraries.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
builds=("$1")
[ $# -lt 2 ] || [ -z "$2" ] || builds+=("$2")
runs=${3:-2}
laps=${4:-3}
riders=${5:-40}
work="$(mktemp -d "$HOME/qv-race-end.XXXXXX")"  # the user folder's file system, as a player's
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/compile_against.sh
. "$here/bench/compile_against.sh"
for i in "${!builds[@]}"; do
    bench_compile "${builds[$i]}" "$here/bench/race_end/qv_race_end.cpp" "$work/qv-race-end$i"
done
printf '| build | run | end frame ms | median before | median after | ratio | demo MB |\n|---|---|---|---|---|---|---|\n'
for run in $(seq 1 "$runs"); do
    for i in "${!builds[@]}"; do
        home="$work/home$i"
        rm -rf "$home"
        mkdir -p "$home/Qorvane"
        printf 'video_mode=Windowed\n' >"$home/Qorvane/config"
        out=$(XDG_DATA_HOME="$home" QV_HOME="${builds[$i]}/bin" VORN_LOGFILE="$home/log.txt" SDL_AUDIODRIVER=dummy \
              LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 "$work/qv-race-end$i" "$riders" "$laps" testfield | grep '^end_ms')
        read -r _ e _ b _ a _ bytes <<<"$out"
        awk -v build="${builds[$i]}" -v run="$run" -v e="$e" -v b="$b" -v a="$a" -v bytes="$bytes" \
            'BEGIN { printf "| %s | %s | %.1f | %.2f | %.2f | %.1f | %.1f |\n", build, run, e, b, a, e / (b > a ? b : a), bytes / 1e6 }' 
    done
done
