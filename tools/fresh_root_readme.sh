#!/usr/bin/env bash
# tools/fresh_root_readme.sh [--keep] [--jobs N]: runs the README's commands as written in a
# fresh Debian 12 root (tools/fresh_root.sh), on a copy of this tree (its committed files and
# any uncommitted changes, no build folders): ./build.sh play as a user without sudo (it must
# say what to do), as root without a display (it must build, say "no display: ..." and end with
# 1) and under Xvfb (it must show the main menu and end with 0 on SIGTERM); ./build.sh test;
# ./build.sh package; cmake --install build --prefix /usr/local, checked with
# tools/check_install.sh as a user; and apt install of the .deb, checked the same way (root runs
# the README's "sudo" lines itself: the fresh root has no sudo). N (6) is what nproc says in
# the root, so the builds and ctest use that many jobs. Needs root; slow (the packages' download
# the first time, then the builds and the tests), so not part of CI. Prints one line a step
# and ends with 1 when one failed; the output of each is in the root's /tmp/readme/.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
jobs=6
while [ $# -gt 0 ]; do
    case $1 in
        --keep) keep=1 ;;
        --jobs) jobs=${2:?--jobs N}; shift ;;
        *) echo "usage: tools/fresh_root_readme.sh [--keep] [--jobs N]" >&2; exit 2 ;;
    esac
    shift
done
. tools/fresh_root.sh
fresh_root_make
fresh_root_mount
# A service started by a package's install script would outlive the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

in_root useradd --create-home --shell /bin/bash newcomer
src=/home/newcomer/qorvane
mkdir -p "$root$src"
snapshot=$(git stash create)
git archive --format=tar "${snapshot:-HEAD}" | tar -x -C "$root$src"
in_root chown -R newcomer: "$src"
out="$root/tmp/readme"
mkdir -p "$out"

failed=0
step() {  # step NAME WANT_STATUS COMMAND...: runs COMMAND, its output in $out/NAME
    local name=$1 want=$2 start=$SECONDS status=0
    shift 2
    "$@" >"$out/$name" 2>&1 || status=$?
    if [ "$status" -eq "$want" ]; then
        echo "ok   $name: status $status in $((SECONDS - start)) s"
    else
        echo "FAIL $name: status $status (wanted $want) in $((SECONDS - start)) s; its last lines:"
        tail -15 "$out/$name" | sed 's/^/     /'
        failed=$((failed + 1))
    fi
}
said() {  # said NAME TEXT: the step's output holds TEXT
    if grep -qF -- "$2" "$out/$1"; then
        echo "ok   $1 said \"$2\""
    else
        echo "FAIL $1 did not say \"$2\""
        failed=$((failed + 1))
    fi
}
as_root() { in_root OMP_NUM_THREADS="$jobs" bash -c "cd $src && $*"; }
as_newcomer() { in_root su - newcomer -c "cd $src && $*"; }

step play_without_sudo 1 as_newcomer ./build.sh play
said play_without_sudo "run it as root, or install sudo"
# Bounded: a game that runs without a window would never end by itself.
step play_without_display 1 as_root timeout -s TERM 1800 ./build.sh play
said play_without_display "no display: "

# ./build.sh play under a virtual X server, which build.sh has installed by now.
play_under_xvfb() {
    mkdir -p "$root/tmp/fb"
    rm -f "$root/tmp/display"
    mkfifo "$root/tmp/display"
    (exec chroot "$root" "${root_env[@]}" bash -c "exec Xvfb -displayfd 3 -screen 0 800x600x24 -fbdir /tmp/fb -nolisten tcp 3>/tmp/display") &
    local xpid=$! game status=0 shown=0 number=""
    read -r -t 60 number <"$root/tmp/display" || true
    [ -n "$number" ] || { echo "Xvfb did not start"; kill "$xpid"; return 1; }
    (exec chroot "$root" "${root_env[@]}" OMP_NUM_THREADS="$jobs" DISPLAY=":$number" bash -c "cd $src && exec ./build.sh play") &
    game=$!  # the game itself once built: everything on the way there execs the next
    # Bounded only so that a broken start cannot hang the script; the game's log shows where it is.
    for _ in $(seq 1200); do
        sleep 0.5
        kill -0 "$game" 2>/dev/null || break
        if tools/menu_on_screen.sh "$root/tmp/fb/Xvfb_screen0" 2>/dev/null; then
            shown=1
            break
        fi
    done
    kill -TERM "$game" 2>/dev/null || true
    wait "$game" || status=$?
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
    echo "main menu shown: $shown; status after SIGTERM: $status"
    [ "$shown" -eq 1 ] && [ "$status" -eq 0 ]
}
step play_under_xvfb 0 play_under_xvfb
step test 0 as_root ./build.sh test
grep -E "tests passed|tests failed|^\s+[0-9]+ - .*\(Failed|Timeout|SEGFAULT" "$out/test" | sed 's/^/     /' || true
step package 0 as_root ./build.sh package
said package "check_package: lintian passes"
cp tools/check_install.sh tools/menu_on_screen.sh "$root/tmp/"
step install_usr_local 0 as_root cmake --install build --prefix /usr/local
step check_usr_local 0 in_root /tmp/check_install.sh /usr/local newcomer
as_root 'xargs -d "\n" rm -f < build/install_manifest.txt'
step apt_install 0 as_root apt install -y ./build/qorvane_*_amd64.deb
step check_usr 0 in_root /tmp/check_install.sh /usr newcomer
echo "the whole run took $SECONDS s; $failed failed"
[ "$failed" -eq 0 ]
