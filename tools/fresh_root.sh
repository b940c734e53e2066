# tools/fresh_root.sh: sourced by the scripts that try the project in a fresh Debian 12 root.
# fresh_root_make makes one in $root (a new folder under /tmp) from a bare debootstrap root that
# is made once from this machine's own Debian mirror and kept as a tar in $QV_ROOT_CACHE
# (/var/cache/qv-fresh-root), so a rerun starts in seconds; fresh_root_mount binds /dev,
# /dev/pts, /proc and /sys and keeps apt's downloads in the cache as well; the EXIT trap undoes
# both (with keep=1 the root stays). in_root runs a command in the root with a clean
# environment (root_env). Needs root.
QV_ROOT_CACHE=${QV_ROOT_CACHE:-/var/cache/qv-fresh-root}
root=""
keep=${keep:-0}
mounted=()

fresh_root_cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    [ -n "$root" ] || return 0
    if [ "$keep" -eq 0 ]; then rm -rf --one-file-system "$root"; else echo "the root stays in $root"; fi
}

# The machine's own mirror of bookworm: the first URI of a source whose suites name it, in
# either format of /etc/apt/sources.list*.
fresh_root_mirror() {
    local mirror
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
             awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' || true)
    if [ -z "$mirror" ]; then
        mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
                 awk '/^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print uri; exit } }' || true)
    fi
    [ -n "$mirror" ] || { echo "no bookworm source in /etc/apt/sources.list*" >&2; return 1; }
    echo "$mirror"
}

fresh_root_make() {
    [ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 1; }
    local bare="$QV_ROOT_CACHE/bookworm-minbase.tar" start=$SECONDS
    trap fresh_root_cleanup EXIT
    root=$(mktemp -d /tmp/qvroot.XXXXXX)
    chmod 755 "$root"  # apt fetches as its own user
    if [ ! -s "$bare" ]; then
        command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
        local mirror
        mirror=$(fresh_root_mirror) || exit 1
        echo "debootstrap bookworm from the machine's mirror $mirror (once; kept in $bare)"
        mkdir -p "$QV_ROOT_CACHE"
        debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
            { tail -20 "$root.debootstrap.log"; exit 1; }
        rm -f "$root.debootstrap.log"
        tar -C "$root" -cf "$bare.part" . && mv "$bare.part" "$bare"
    else
        tar -C "$root" -xf "$bare"
    fi
    echo "a fresh root in $root in $((SECONDS - start)) s"
}

fresh_root_mount() {
    local m
    for m in dev dev/pts proc sys; do
        mount --bind "/$m" "$root/$m"
        mounted+=("$root/$m")
    done
    mkdir -p "$QV_ROOT_CACHE/archives/partial"
    mount --bind "$QV_ROOT_CACHE/archives" "$root/var/cache/apt/archives"
    mounted+=("$root/var/cache/apt/archives")
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

# A clean environment; started in the background as `(exec chroot "$root" "${root_env[@]}" ...) &`,
# $! is the command's own process.
root_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive)
in_root() { chroot "$root" "${root_env[@]}" "$@"; }
