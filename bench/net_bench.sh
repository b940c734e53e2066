#!/usr/bin/env bash
# bench/net_bench.sh [BUILD_DIR [REFERENCE_SERVER]]: qv-server for 60 s of racing with 1 client
# (the reference), with 40, and with 40 on a line with 20 % loss and 150 ms lag at the
# clients. Then a flood of 20,000 bare HELLOs a second from 200 addresses (two sockets each)
# with 1 and with 39 clients, each beside the same run without the flood, while a client that
# hears the server 75 ms late joins, leaves and joins again; and the flood against
# REFERENCE_SERVER (another build's qv-server) when one is given. Two cores. NET_BENCH_SECONDS
# makes the runs shorter (60 s each by default); NET_BENCH_RUNS picks runs by number (from 1).
# Each run prints the server's refusal lines: 0 when its clients raced as the game's would.
set -euo pipefail
build="${1:-build}"
reference="${2:-}"
bin="$build/bin"
runs=("--clients 1" "--clients 40" "--clients 40 --fake-loss 20 --fake-lag 150"
      "--clients 1 --joiner-lag 75" "--clients 1 --joiner-lag 75 --flood 20000"
      "--clients 39 --joiner-lag 75" "--clients 39 --joiner-lag 75 --flood 20000")
if [ -n "$reference" ]; then
    runs+=("--clients 1 --joiner-lag 75 --flood 20000 --server $reference")
fi
seconds="${NET_BENCH_SECONDS:-60}"
picked="${NET_BENCH_RUNS:-}"
n=0
for run in "${runs[@]}"; do
    n=$((n + 1))
    if [ -n "$picked" ] && [[ " $picked " != *" $n "* ]]; then
        continue
    fi
    echo "run: $run"
    # shellcheck disable=SC2086
    nice taskset -c 0,1 "$bin/qv-net-bench" --seconds "$seconds" $run
    echo
done
