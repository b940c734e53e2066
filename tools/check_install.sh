#!/usr/bin/env bash
# tools/check_install.sh PREFIX [USER]: checks an installed game under PREFIX (/usr for the
# Debian package, any other folder after `cmake --install build --prefix PREFIX`): every file
# in its place, the desktop entry and the metainfo valid, both man pages rendering without a
# warning, and the installed qorvane reaching its main menu under Xvfb (fresh HOME, no
# QV_HOME) and qv-server hosting for 2 s. With USER, the programs run as that user from a
# login shell, by the names the desktop entry and the shell use. Prints one line per failure
# and "install check: N passed, M failed"; the status is 1 when anything failed.
set -u
prefix=${1:?usage: check_install.sh PREFIX [USER]}
as_user=${2:-}
prefix=${prefix%/}
app_id=org.example.qorvane
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { local what=$1; shift; if "$@"; then pass; else fail "$what"; fi; }
# A validator's words are shown only when it fails.
validate() { local what=$1; shift; if "$@" >"$work/said" 2>&1; then pass; else fail "$what: $(cat "$work/said")"; fi; }

work=$(mktemp -d /tmp/qvinstall.XXXXXX)
xpid=""
game=""
cleanup() {
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
    # Xvfb without clients may see a SIGTERM only at its next event (tests/with_display.sh).
    if [ -n "$xpid" ]; then
        for _ in $(seq 100); do
            kill "$xpid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$xpid" 2>/dev/null
        wait "$xpid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Every file in its place.
for f in games/qorvane games/qv-server share/games/qorvane/zzzz.qva \
         share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/48x48/apps/qorvane.png share/icons/hicolor/128x128/apps/qorvane.png \
         share/icons/hicolor/256x256/apps/qorvane.png share/man/man6/qorvane.6.gz \
         share/man/man6/qv-server.6.gz share/doc/qorvane/README.md share/doc/qorvane/changelog.gz \
         share/doc/qorvane/examples/qv-server.service; do
    check "$prefix/$f is missing" test -s "$prefix/$f"
done
for f in games/qorvane games/qv-server; do
    check "$prefix/$f is not executable" test -x "$prefix/$f"
done
# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 48 128 256; do
    dims=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/qorvane.png" 2>/dev/null |
           awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    check "the ${size}px icon is $dims" test "$dims" = "${size}x$size"
done

validate "desktop-file-validate" desktop-file-validate "$prefix/share/applications/$app_id.desktop"
validate "appstreamcli validate" appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
for page in qorvane qv-server; do
    out=$(MANWIDTH=80 man --warnings=w -l "$prefix/share/man/man6/$page.6.gz" 2>"$work/man.err")
    check "man -l $page.6 failed" test $? -eq 0
    check "man -l $page.6 warns: $(cat "$work/man.err")" test ! -s "$work/man.err"
    check "man -l $page.6 renders no NAME" grep -q "^NAME" <<<"$out"
done

# The example unit: valid, and hardened to systemd's "OK" (an exposure of at most 2.0 of 10).
if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/games/qv-server|$prefix/games/qv-server|" "$prefix/share/doc/qorvane/examples/qv-server.service" \
        >"$work/qv-server.service"
    validate "systemd-analyze verify qv-server.service" env MANPATH="$prefix/share/man:" \
        systemd-analyze verify "$work/qv-server.service"
    validate "qv-server.service is exposed more than 2.0" \
        systemd-analyze security --offline=yes --threshold=20 "$work/qv-server.service"
else
    echo "note: no systemd-analyze here, the example unit is not checked"
fi

# Runs a command with no QV_HOME and a fresh HOME, as USER from a login shell when given.
home="$work/home"
mkdir -p "$home"
[ -n "$as_user" ] && chown "$as_user" "$home" "$work"
run_fresh() {
    if [ -n "$as_user" ]; then
        su - "$as_user" -c "HOME='$home' DISPLAY='${DISPLAY:-}' SDL_AUDIODRIVER=dummy $*"
    else
        env -u QV_HOME -u XDG_DATA_HOME -u VORN_LOGFILE HOME="$home" SDL_AUDIODRIVER=dummy \
            PATH="${fresh_path:-$prefix/games:$PATH}" bash -c "$*"
    fi
}
# What a Debian user's desktop session searches, whatever the prefix.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games

# The game and the server by the names a user types (and the desktop entry starts). The
# package's /usr/games is on every user's PATH; another prefix's games folder is on none, so
# its desktop entry names the program by its path (quoted when the path needs it, which
# tests/packaging/desktop_entry.sh checks).
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")
want_exec=qorvane
[ "$prefix" = /usr ] || want_exec="$prefix/games/qorvane"
check "the desktop entry starts '$exec_line', not $want_exec" test "$exec_line" = "$want_exec"
found=$(run_fresh "command -v qorvane")
check "the shell finds qorvane at '$found'" test "$found" = "$prefix/games/qorvane"
version=$(run_fresh "qorvane --version")
check "qorvane --version says '$version'" grep -q "^qorvane [0-9]" <<<"$version"
# Every option that --help lists is in the man page.
for page in qorvane qv-server; do
    text=$(MANWIDTH=200 man -l "$prefix/share/man/man6/$page.6.gz" 2>/dev/null)
    for option in $(run_fresh "$page --help" | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
        check "$page.6 leaves out $option" grep -q -e "$option\b" <<<"$text"
    done
done

server_log=$(run_fresh "qv-server --port 0 --seconds 2" 2>&1)
status=$?
check "qv-server ended with $status after 2 s: $server_log" test $status -eq 0
check "qv-server did not host: $server_log" grep -q "qv-server on UDP port .*track 'rabbithill'" <<<"$server_log"

# The main menu, read back from a virtual screen whose frame buffer is a file (XWD).
mkdir -p "$work/fb"
fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x600x24 -fbdir "$work/fb" -nolisten tcp 3>"$fifo" 2>/dev/null &
xpid=$!
read -r -t 20 number <"$fifo"
export DISPLAY=":${number:-none}"
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
fresh_path=$user_path run_fresh "exec $exec_line" >"$work/game.out" 2>&1 &
game=$!
menu_bar() { "$(dirname "$0")/menu_on_screen.sh" "$work/fb/Xvfb_screen0"; }
shown=0
for _ in $(seq 240); do  # up to a minute: a loaded machine, a sanitizer build
    sleep 0.25
    kill -0 "$game" 2>/dev/null || break
    if menu_bar; then
        shown=1
        break
    fi
done
check "qorvane did not show its main menu: $(tail -5 "$work/game.out")" test $shown -eq 1
check "qorvane ended before its main menu: $(tail -5 "$work/game.out")" kill -0 "$game"
kill -KILL "$game" 2>/dev/null
wait "$game" 2>/dev/null
game=""
log=$(find "$home" -name lastlog.txt)
check "no log in the fresh user folder ($home/.local/share/Qorvane/)" test "$log" = "$home/.local/share/Qorvane/lastlog.txt"

echo "install check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
