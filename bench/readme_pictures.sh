#!/usr/bin/env bash
# bench/readme_pictures.sh [BUILD]: remakes docs/start_gate.png, docs/race.png and
# docs/main_menu.png, the README's pictures, with the game's own screenshot path on a virtual
# X server (Xvfb, Mesa's software renderer). Rerun it when the look of the game changes.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target qv-readme-pictures >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A user folder of its own: a windowed game, and no screenshots before these.
mkdir -p "$home/Qorvane"
printf 'video_mode=Windowed\n' >"$home/Qorvane/config"
# 336 x 252 keeps each picture near 100 KB.
XDG_DATA_HOME="$home" QV_HOME="$PWD/$build/bin" VORN_LOGFILE="$home/log.txt" SDL_AUDIODRIVER=dummy \
    LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1024x768x24" \
    nice "$build/bin/qv-readme-pictures" 336 252
mkdir -p docs
n=1
for name in start_gate race main_menu; do
    shot=$(printf '%s/Qorvane/screenshot%03d.png' "$home" "$n")
    [ -f "$shot" ] || { echo "readme_pictures: $shot was not made" >&2; exit 1; }
    cp "$shot" "docs/$name.png"
    echo "docs/$name.png: $(stat -c %s "docs/$name.png") bytes"
    n=$((n + 1))
done
