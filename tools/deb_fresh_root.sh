#!/usr/bin/env bash
# tools/deb_fresh_root.sh [DEB] [--keep]: installs the Debian package (default: the newest
# build/qorvane_*.deb, from ./build.sh package) with apt into a fresh Debian 12 root
# (tools/fresh_root.sh: debootstrap from this machine's own Debian mirror), then checks the
# installed game there as a user would meet it (tools/check_install.sh as a user "player",
# from a login shell, under Xvfb). Needs root; slow (a few minutes, mostly the download), so not part of CI. Prints what
# apt installed with the package and the check's result.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=""
keep=0
for arg in "$@"; do
    case $arg in
        --keep) keep=1 ;;
        *) deb=$arg ;;
    esac
done
[ -n "$deb" ] || deb=$(ls -t build/qorvane_*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || { echo "no package: run ./build.sh package first" >&2; exit 1; }
. tools/fresh_root.sh
fresh_root_make
fresh_root_mount

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root apt-get update -qq
in_root dpkg-query -W -f='${Package}\n' | sort >"$root/tmp/before"
start=$SECONDS
in_root apt-get install -y -qq "/tmp/$name" >"$root/tmp/apt.log" 2>&1 || { tail -20 "$root/tmp/apt.log"; exit 1; }
in_root dpkg-query -W -f='${Package}\n' | sort >"$root/tmp/after"
echo "apt install ./$name: $(comm -13 "$root/tmp/before" "$root/tmp/after" | wc -l) packages in $((SECONDS - start)) s, among them:"
comm -13 "$root/tmp/before" "$root/tmp/after" | grep -E '^(qorvane|libsdl2|libode|libpng|zlib|libgl|libglx|mesa)' | tr '\n' ' '
echo
# What the check needs beside the game: a virtual X server, the validators, man.
in_root apt-get install -y -qq --no-install-recommends xvfb xauth desktop-file-utils appstream man-db \
    >>"$root/tmp/apt.log" 2>&1 || { tail -20 "$root/tmp/apt.log"; exit 1; }
in_root useradd --create-home --shell /bin/bash player
cp tools/check_install.sh tools/menu_on_screen.sh "$root/tmp/"
status=0
in_root /tmp/check_install.sh /usr player || status=$?
echo "the whole run took $SECONDS s"
exit $status
