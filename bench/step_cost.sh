#!/usr/bin/env bash
# bench/step_cost.sh [RUNS]: the race step's cost against the bare solver. For free rides of
# 1, 10, 20 and 40 bikes and races of 8 and 40 computer riders on each track, qv-ride runs
# RUNS times (default 3); after each run qv-ode-reference steps as many seven-body bikes with
# the contacts and motors per bike-tick that qv-ride reported, side by side on the same machine.
# Prints ticks per second of both from their CPU time (a busy machine that takes the core away
# for a while does not count), their ratio (1 = the step costs no more than the solver) and
# times real time from the wall clock; at the end, per case, the best run of each side (the
# nearest to an idle machine) and their ratio, and the middle of the runs' ratios.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/bin"
runs="${1:-3}"
[ -x "$bin/qv-ride" ] && [ -x "$bin/qv-ode-reference" ] || { echo "step_cost: build first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
INPUT='0:throttle=0.7'
CASES=(
"free 1 testfield|--bikes 1 --seconds 20 --every 100000 --auto-shift 1 --input $INPUT"
"free 10 testfield|--bikes 10 --seconds 20 --every 100000 --auto-shift 1 --input $INPUT"
"free 20 testfield|--bikes 20 --seconds 10 --every 100000 --auto-shift 1 --input $INPUT"
"free 40 testfield|--bikes 40 --seconds 10 --every 100000 --auto-shift 1 --input $INPUT"
"robots 8 testfield|--race --laps 3 --robots 8 --track testfield --seconds 60"
"robots 40 testfield|--race --laps 3 --robots 40 --track testfield --seconds 30"
"robots 8 rabbithill|--race --laps 3 --robots 8 --track rabbithill --seconds 60"
"robots 40 rabbithill|--race --laps 3 --robots 40 --track rabbithill --seconds 30"
)
printf '%-22s %4s %12s %12s %8s %10s %8s %10s\n' case run qv-ride reference ratio contacts motors real-time
summary=""
for c in "${CASES[@]}"; do
    name="${c%%|*}"
    args="${c#*|}"
    rows=""
    for r in $(seq 1 "$runs"); do
        user="$(mktemp -d)"
        # shellcheck disable=SC2086
        line=$(XDG_DATA_HOME="$user" VORN_LOGFILE="$user/log.txt" SDL_AUDIODRIVER=dummy nice "$bin/qv-ride" $args 2>/dev/null |
               grep '^ticks_per_second')
        rm -rf "$user"
        wall=$(echo "$line" | awk '{print $2}')
        bikes=$(echo "$line" | awk '{print $4}')
        contacts=$(echo "$line" | awk '{print $6}')
        tps=$(echo "$line" | awk '{print $8}')
        motors=$(echo "$line" | awk '{print $10}')
        ref=$(nice "$bin/qv-ode-reference" "$bikes" "$contacts" 10 "$motors" 2>/dev/null | awk '{print $6}')
        awk -v n="$name" -v r="$r" -v t="$tps" -v f="$ref" -v c="$contacts" -v m="$motors" -v w="$wall" 'BEGIN {
            printf "%-22s %4d %12d %12d %8.2f %10.2f %8.2f %10.1f\n", n, r, t, f, (f > 0 ? t / f : 0), c, m, w / 128 }'
        rows="$rows$tps $ref"$'\n'
    done
    summary="$summary$(echo "$rows" | awk -v n="$name" 'NF == 2 {
        q[++k] = ($2 > 0 ? $1 / $2 : 0); if ($1 > t) t = $1; if ($2 > f) f = $2 }
        END { for (i = 2; i <= k; i++) for (j = i; j > 1 && q[j - 1] > q[j]; j--) { x = q[j]; q[j] = q[j - 1]; q[j - 1] = x }
              printf "%-22s %12d %12d %8.2f %8.2f", n, t, f, (f > 0 ? t / f : 0), q[int((k + 1) / 2)] }')"$'\n'
done
printf '\n%-22s %12s %12s %8s %8s\n%s' case best-qv best-ref ratio middle "$summary"
