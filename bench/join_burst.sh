#!/usr/bin/env bash
# bench/join_burst.sh BUILD [RUNS] [RIDERS] [SECONDS]: qv-server on testfield with RIDERS
# (default 8) qv-ride clients started at once, as a host sees a grid fill up: every joiner
# before the gates drop takes the riders already in through a restart of the race (the gates
# drop 3 s after the first joiner, as in tests/server/server_race_test.cpp, and each joiner
# moves the drop on), so the restarts come close together. Each run (default 5) lasts SECONDS (default 20) of real time;
# a row says how many riders were racing the server's newest race when their time was up.
# The riders stand on the grid (no driver), so the runs cost little besides the joins.
# RIDE_ARGS adds options to every qv-ride (e.g. "--fake-lag 100": a slower line, so more
# restarts come before the answers to the last); STAGGER (seconds, default 0) starts the riders
# that far apart instead of at once, so some race before the next joins. Without a display it runs itself under xvfb-run.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
build="$(cd "$1" && pwd)"
runs=${2:-5}
riders=${3:-8}
seconds=${4:-20}
work="$(mktemp -d "${TMPDIR:-/tmp}/qv-join-burst.XXXXXX")"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export QV_HOME="$build/bin" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1
all=0
printf '| run | races started | riders racing the newest race |\n|---|---|---|\n'
for run in $(seq 1 "$runs"); do
    dir="$work/run$run"
    mkdir -p "$dir/server"
    XDG_DATA_HOME="$dir/server" nice "$build/bin/qv-server" --port 0 --track testfield --laps 1 \
        --start-delay 3 --seconds $((seconds + 15)) >"$dir/server.txt" 2>&1 &
    server=$!
    port=""
    for _ in $(seq 1 100); do
        port=$(sed -n 's/.*on UDP port \([0-9]*\).*/\1/p' "$dir/server.txt" | head -1)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "qv-server did not start" >&2; kill "$server"; exit 1; }
    pids=()
    for r in $(seq 1 "$riders"); do
        mkdir -p "$dir/r$r"
        XDG_DATA_HOME="$dir/r$r" VORN_LOGFILE="$dir/r$r/log.txt" nice "$build/bin/qv-ride" \
            --connect "127.0.0.1:$port" --name "R$r" --seconds "$seconds" ${RIDE_ARGS:-} >"$dir/r$r.txt" 2>&1 &
        pids+=($!)
        sleep "${STAGGER:-0}"
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    newest=$(grep -o 'Race [0-9]*' "$dir/server.txt" | tail -1 | cut -d' ' -f2)
    racing=0
    for r in $(seq 1 "$riders"); do
        last=$(grep -Eo '^(racing|restarted) race [0-9]+' "$dir/r$r.txt" | tail -1 | grep -Eo '[0-9]+$' || true)
        [ "${last:-0}" = "${newest:-x}" ] && racing=$((racing + 1))
    done
    [ "$racing" = "$riders" ] && all=$((all + 1))
    printf '| %d | %s | %d of %d |\n' "$run" "$(grep -c 'Race [0-9]*' "$dir/server.txt")" "$racing" "$riders"
done
printf '\nruns with every rider racing the newest race: %d of %d\n' "$all" "$runs"
