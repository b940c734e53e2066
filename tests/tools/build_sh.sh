#!/usr/bin/env bash
# tests/tools/build_sh.sh SOURCE: ./build.sh as a user and through sudo, on a copy of it in a
# tree of the unprivileged user 65534, with apt-get, dpkg-query and cmake as stubs that log who
# ran them: through sudo only apt-get runs as root and the tree gets no file of root's; a
# build/ left with root's files makes ./build.sh as the user say what to do, not fail in CMake.
# Needs root (to be another user, and sudo's stand-in); skips with a reason otherwise.
set -u
source=${1:?usage: build_sh.sh SOURCE}
if [ "$(id -u)" -ne 0 ]; then
    echo "build_sh: skipped: needs root to run as another user and as sudo does"
    exit 0
fi
user=$(getent passwd 65534 | cut -d: -f1)
[ -n "$user" ] || { echo "build_sh: skipped: no user 65534"; exit 0; }
command -v runuser >/dev/null || { echo "build_sh: skipped: no runuser"; exit 0; }
tmp=$(mktemp -d /tmp/qvbuildsh.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
stubs=$tmp/stubs
mkdir "$stubs"
export STUB_LOG=$tmp/log
export STUB_MISSING=$tmp/missing
# dpkg-query: every package is installed but those listed in STUB_MISSING, until apt-get
# installs them.
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
grep -qx -- "$p" "$STUB_MISSING" && exit 1
printf 'install ok installed'
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $(id -u) $*" >>"$STUB_LOG"
[ "$1" = install ] && : >"$STUB_MISSING"
exit 0
STUB
# cmake: a configure writes the cache, a build the game, which logs who started it.
cat >"$stubs/cmake" <<'STUB'
#!/bin/sh
echo "cmake $(id -u) $*" >>"$STUB_LOG"
case $1 in
    -S) mkdir -p build && : >build/CMakeCache.txt ;;
    --build) mkdir -p build/bin && printf '#!/bin/sh\necho "qorvane $(id -u) HOME=$HOME $*" >>"$STUB_LOG"\n' >build/bin/qorvane &&
             chmod 755 build/bin/qorvane ;;
esac
STUB
chmod 755 "$stubs"/*
export PATH="$stubs:$PATH"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A fresh tree of the user's, holding build.sh alone.
fresh_tree() {
    rm -rf "$tmp/tree"
    mkdir "$tmp/tree"
    cp "$source/build.sh" "$tmp/tree/"
    chown -R "$1" "$tmp/tree"
    : >"$STUB_LOG"
    chmod 666 "$STUB_LOG"
    : >"$STUB_MISSING"
}
root_files() { find "$tmp/tree" -user 0 | sed "s|^$tmp/tree|.|" | head -3; }

# 1. sudo ./build.sh play, with a package missing: apt-get as root, the rest as the user.
fresh_tree 65534
echo xauth >"$STUB_MISSING"
out=$(SUDO_USER=$user SUDO_UID=65534 SUDO_GID=65534 "$tmp/tree/build.sh" play --nosound 2>&1)
status=$?
[ $status -eq 0 ] || fail "through sudo: status $status: $out"
grep -q "^apt-get 0 install -y -qq  *xauth" "$STUB_LOG" || fail "through sudo: apt-get did not install xauth as root: $(cat "$STUB_LOG")"
grep -q "^cmake 0 " "$STUB_LOG" && fail "through sudo: cmake ran as root: $(cat "$STUB_LOG")"
grep -q "^cmake 65534 -S " "$STUB_LOG" || fail "through sudo: cmake did not run as $user: $(cat "$STUB_LOG")"
home=$(getent passwd 65534 | cut -d: -f6)
grep -q "^qorvane 65534 HOME=$home --nosound$" "$STUB_LOG" || fail "through sudo: the game did not start as $user: $(cat "$STUB_LOG")"
left=$(root_files)
[ -z "$left" ] || fail "through sudo: root's files in the user's tree: $left"

# 2. A build/ that an earlier run as root left: the user is told what to do; CMake never runs.
fresh_tree 65534
"$tmp/tree/build.sh" build >/dev/null 2>&1 || fail "as root: ./build.sh build failed"
[ -n "$(root_files)" ] || fail "as root without sudo, the build was expected to be root's"
: >"$STUB_LOG"
out=$(runuser -u "$user" -- "$tmp/tree/build.sh" build 2>&1)
status=$?
[ $status -eq 1 ] || fail "as $user after root: status $status (want 1): $out"
grep -q "build/ holds files of root" <<<"$out" || fail "as $user after root: not said whose files: $out"
grep -q "sudo chown -R $user: build" <<<"$out" || fail "as $user after root: not said what to do: $out"
grep -q "^cmake" "$STUB_LOG" && fail "as $user after root: cmake ran: $(cat "$STUB_LOG")"

# 3. And once given back, as it says, the user builds there.
chown -R "$user:" "$tmp/tree/build"
: >"$STUB_LOG"
out=$(runuser -u "$user" -- "$tmp/tree/build.sh" build 2>&1) || fail "as $user after the chown: $out"
grep -q "^cmake 65534 --build " "$STUB_LOG" || fail "as $user after the chown: no build: $(cat "$STUB_LOG")"

# 4. Through sudo in a tree of root's: the user could not write there, so root builds.
fresh_tree 0
out=$(SUDO_USER=$user SUDO_UID=65534 SUDO_GID=65534 "$tmp/tree/build.sh" build 2>&1) || fail "sudo in root's tree: $out"
grep -q "^cmake 0 --build " "$STUB_LOG" || fail "sudo in root's tree: not built as root: $(cat "$STUB_LOG")"

[ $failed -eq 0 ] && echo "build_sh: every case passes"
[ $failed -eq 0 ]
