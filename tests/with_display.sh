#!/usr/bin/env bash
# Runs one test program on an X server of its own (Xvfb with Mesa), so that tests running in
# parallel never share a pointer, a keyboard focus or a display mode.
set -u
case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;  # listing the tests needs no display
esac
command -v Xvfb >/dev/null || { echo "with_display: Xvfb is not installed" >&2; exit 1; }
fifo=$(mktemp -u /tmp/qvdisplay.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xpid=$!
read -r -t 600 number <"$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
    kill "$xpid" 2>/dev/null
    echo "with_display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
# Mesa draws on the program's own thread: a thread per core in each of many programs run side
# by side only adds teardown at exit, where programs were seen to crash.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
"$@"
status=$?
# A SIGTERM that reaches Xvfb just before it waits for events is seen only at the next event,
# and an X server without clients has none: ask again, and after 5 s stop it outright.
x_gone() { [ ! -e "/proc/$xpid" ] || grep -q '^State:[[:space:]]*Z' "/proc/$xpid/status" 2>/dev/null; }
for _ in $(seq 100); do
    kill "$xpid" 2>/dev/null
    sleep 0.05
    x_gone && break
done
x_gone || kill -KILL "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $status
