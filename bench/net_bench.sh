#!/usr/bin/env bash
# bench/net_bench.sh [BUILD_DIR]: qv-server for 60 s of racing with 1 client (the reference),
# with 40, and with 40 on a line with 20 % loss and 150 ms lag at the clients; two cores.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"
for run in "--clients 1" "--clients 40" "--clients 40 --fake-loss 20 --fake-lag 150"; do
    # shellcheck disable=SC2086
    nice taskset -c 0,1 "$bin/qv-net-bench" --seconds 60 $run | grep -v '^\['
    echo
done
