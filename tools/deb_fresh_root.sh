#!/usr/bin/env bash
# tools/deb_fresh_root.sh [DEB] [--keep]: installs the Debian package (default: the newest
# build/qorvane_*.deb, from ./build.sh package) with apt into a fresh Debian 12 root made by
# debootstrap from this machine's own Debian mirror, then checks the installed game there as a
# user would meet it (tools/check_install.sh as a user "player", from a login shell, under
# Xvfb). Needs root; slow (a few minutes, mostly the download), so not part of CI. Prints what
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
[ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

# The machine's own mirror of bookworm: the first URI of a source whose suites name it,
# in either format of /etc/apt/sources.list*.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
         awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' || true)
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
             awk '/^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print uri; exit } }' || true)
fi
[ -n "$mirror" ] || { echo "no bookworm source in /etc/apt/sources.list*" >&2; exit 1; }

root=$(mktemp -d /tmp/qvroot.XXXXXX)
chmod 755 "$root"  # apt fetches as its own user
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    if [ $keep -eq 0 ]; then rm -rf --one-file-system "$root"; else echo "the root stays in $root"; fi
}
trap cleanup EXIT
start=$SECONDS
echo "debootstrap bookworm from the machine's mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
echo "a fresh root in $((SECONDS - start)) s"
for m in dev dev/pts proc sys; do
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
done

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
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
cp tools/check_install.sh "$root/tmp/"
status=0
in_root /tmp/check_install.sh /usr player || status=$?
echo "the whole run took $SECONDS s"
exit $status
