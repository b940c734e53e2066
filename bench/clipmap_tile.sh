#!/usr/bin/env bash
# bench/clipmap_tile.sh [BUILD] [RENDERS]: what one clipmap tile costs, ring by ring, as a player
# without a GPU driver meets it (Mesa's llvmpipe with one raster thread, under Xvfb). During a
# race the rings follow the rider and one tile is rendered almost every frame. Per render of one
# slot (each finished before the next, RENDERS of them, default 40): the wall time, the game
# thread's CPU time and llvmpipe's raster thread's CPU time; then the same for regenerating
# that slot's mipmaps alone with the driver's glGenerateMipmap.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
renders="${2:-40}"
tool="$build/bin/qv-clipmap-tile"
[ -x "$tool" ] || { echo "clipmap_tile: build qv-clipmap-tile first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$renders"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Qorvane"
printf 'video_mode=Windowed\n' >"$home/Qorvane/config"
XDG_DATA_HOME="$home" QV_HOME="$build/bin" VORN_LOGFILE="$home/log.txt" SDL_AUDIODRIVER=dummy \
    LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 nice "$tool" "$renders"
