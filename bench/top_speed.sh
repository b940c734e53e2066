#!/usr/bin/env bash
# bench/top_speed.sh [TRACK]: what a bike can do on the flat, the figures behind the race
# server's bounds (server/server_checks.h). For each model with a sixth gear or none, with the
# stock sprockets and with the tallest and the shortest gearing the setup allows (two teeth
# more or fewer in front and behind), qv-ride rides 25 s at full throttle with automatic
# shifting from a standstill (default track testfield, whose middle is flat) and prints the
# top speed and its gear and rpm, and the greatest gain of speed in an eighth of a second as
# ft/s^2. The physics is the same on every machine: the figures do not depend on its load.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/bin"
track="${1:-testfield}"
[ -x "$bin/qv-ride" ] || { echo "top_speed: build first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
MODELS=("crf250(2009)" "kx250f(2009)" "rmz250(2009)" "yz250f(2009)" "cr125" "kx125" "rm125" "yz125" "125sx")
GEARINGS=("stock|0 0" "tallest|2 -2" "shortest|-2 2")
printf '%-14s %-9s %9s %5s %6s %12s\n' model gearing top_ft/s gear rpm accel_ft/s2
for model in "${MODELS[@]}"; do
    for g in "${GEARINGS[@]}"; do
        name="${g%%|*}"
        read -r front rear <<<"${g#*|}"
        user="$(mktemp -d)"
        mkdir -p "$user/Qorvane"
        printf 'front_sprocket_adjustment=%s\nrear_sprocket_adjustment=%s\n' "$front" "$rear" >"$user/Qorvane/config"
        XDG_DATA_HOME="$user" VORN_LOGFILE="$user/log.txt" SDL_AUDIODRIVER=dummy nice "$bin/qv-ride" --track "$track" \
            --bike "$model" --seconds 25 --every 16 --auto-shift 1 --aids player --input "0:throttle=1" 2>/dev/null |
            awk -v m="$model" -v g="$name" '
                $1 == "t" || $1 == "ticks_per_second" { next }
                { if ($3 > top) { top = $3; gear = $5; rpm = $4 }
                  if (n++ && $3 - prev > gain) gain = $3 - prev
                  prev = $3 }
                END { printf "%-14s %-9s %9.1f %5d %6d %12.1f\n", m, g, top, gear, rpm, gain * 8 }'
        rm -rf "$user"
    done
done
