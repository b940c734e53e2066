#!/usr/bin/env bash
# tests/packaging/install_tree.sh BUILD SOURCE: installs the build into a temporary prefix and
# checks the installed tree (tools/check_install.sh) and its removal through install_manifest.txt;
# then --help and --version of every program: on standard output with status 0, while a bad
# option keeps its message and status.
set -u
build=${1:?usage: install_tree.sh BUILD SOURCE}
source=${2:?usage: install_tree.sh BUILD SOURCE}
tmp=$(mktemp -d /tmp/qvtree.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
cp "$build/install_manifest.txt" "$tmp/manifest"  # this install's, before anything else installs
"$source/tools/check_install.sh" "$tmp/usr"
status=$?

# The removal the README gives takes every installed file away, the desktop entry included.
xargs -d '\n' rm -f < "$tmp/manifest"
left=$(find "$tmp/usr" ! -type d | head -5)
if [ -n "$left" ]; then
    echo "FAIL: the files of install_manifest.txt removed, these stay: $left"
    status=1
fi

failed=0
version=$(sed -n 's/^#define QV_VERSION "\(.*\)"$/\1/p' "$build/generated/qv_build.h")
# program, the start of its version line, the status of a bad option
while read -r program named bad_status; do
    exe="$build/bin/$program"
    named=${named//_/ }
    for option in --help --version --no-such-option; do
        out=$(HOME="$tmp" "$exe" "$option" 2>"$tmp/err")
        code=$?
        err=$(cat "$tmp/err")
        case $option in
            --help) want_code=0; ok=$([[ "$out" == "usage: $program "* && -z "$err" ]] && echo 1) ;;
            --version) want_code=0; ok=$([[ "$out" == "$named $version" && -z "$err" ]] && echo 1) ;;
            *) want_code=$bad_status; ok=$([[ -z "$out" && "$err" == *"--no-such-option"* || "$err" == "usage: $program "* ]] && echo 1) ;;
        esac
        if [ "$code" -ne "$want_code" ] || [ -z "$ok" ]; then
            echo "FAIL: $program $option: status $code (want $want_code), stdout '${out:0:200}', stderr '${err:0:200}'"
            failed=1
        fi
    done
done <<TABLE
qorvane qorvane 1
qv-server qv-server_(Qorvane) 1
qv-ride qv-ride_(Qorvane) 2
qv-data qv-data_(Qorvane) 1
TABLE
[ $status -eq 0 ] && [ $failed -eq 0 ]
