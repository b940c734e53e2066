#!/usr/bin/env bash
# tests/packaging/desktop_entry.sh SOURCE: the desktop entry written for each install prefix
# (packaging/desktop_entry.cmake): valid, and its Exec, read back as a desktop reads it, starts
# the installed program: bare for /usr, by its path for any other prefix, quoted and escaped
# where the path holds what the Exec key reserves.
set -u
source=${1:?usage: desktop_entry.sh SOURCE}
tmp=$(mktemp -d /tmp/qvdesktop.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failed=0
# The program an Exec value names: the value's own escapes undone, then the argument's quotes.
exec_program() {
    local v
    v=$(printf '%s' "$1" | sed 's/\\\\/\\/g')
    if [[ $v == \"*\" ]]; then
        v=${v:1:${#v}-2}
        v=$(printf '%s' "$v" | sed 's/\\\(["`$\\]\)/\1/g')
    fi
    printf '%s' "$v" | sed 's/%%/%/g'
}
# prefix|the program the entry must start
while IFS='|' read -r prefix program; do
    out="$tmp/entry.desktop"
    rm -f "$out"
    if ! said=$(cmake -DQV_DESKTOP_SOURCE="$source/packaging/qorvane.desktop" -DQV_DESKTOP_OUTPUT="$out" \
                      -DQV_PREFIX="$prefix" -DQV_BINDIR=games -P "$source/packaging/desktop_entry.cmake" 2>&1); then
        echo "FAIL: '$prefix': $said"
        failed=1
        continue
    fi
    if ! said=$(desktop-file-validate "$out" 2>&1); then
        echo "FAIL: '$prefix': desktop-file-validate: $said"
        failed=1
    fi
    value=$(sed -n 's/^Exec=//p' "$out")
    got=$(exec_program "$value")
    if [ "$got" != "$program" ]; then
        echo "FAIL: '$prefix': Exec=$value starts '$got', not '$program'"
        failed=1
    fi
    # Everything but Exec is the source's.
    if ! diff <(grep -v '^Exec=' "$source/packaging/qorvane.desktop") <(grep -v '^Exec=' "$out") >/dev/null; then
        echo "FAIL: '$prefix': the entry differs from the source beyond Exec"
        failed=1
    fi
done <<'TABLE'
/usr|qorvane
/usr/local|/usr/local/games/qorvane
/home/rider/.local|/home/rider/.local/games/qorvane
/opt/qorvane/|/opt/qorvane/games/qorvane
/tmp/qvtree.X/usr|/tmp/qvtree.X/usr/games/qorvane
/opt/my games|/opt/my games/games/qorvane
/opt/$HOME `id` "q" \b 100% it's|/opt/$HOME `id` "q" \b 100% it's/games/qorvane
TABLE
[ $failed -eq 0 ] && echo "desktop entry: every prefix passes"
[ $failed -eq 0 ]
