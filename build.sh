#!/usr/bin/env bash
# build.sh play|test|build|package|sanitize|fuzz: sets up a fresh Debian 12 machine, builds the
# game and its data, then starts the game (play) or runs the tests (test); package makes the
# Debian package build/qorvane_VERSION_ARCH.deb; sanitize builds everything again under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs every test there;
# fuzz [SECONDS] runs every fuzz harness (fuzz/run.sh) with clang. Through sudo only apt-get
# runs as root: the build (and the game) run as the user who owns the tree.
set -euo pipefail
cd "$(dirname "$0")"
ARGS=("$@")

PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libode-dev libpng-dev zlib1g-dev
libgl-dev libgl1-mesa-dri libglx-mesa0 libgtest-dev libgmock-dev xvfb xauth
desktop-file-utils appstream man-db dpkg-dev systemd"

install_packages() {
    local missing=""
    for p in $PACKAGES ${EXTRA_PACKAGES:-}; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        packages_add "$missing"
    fi
    as_sudo_user
}

packages_add() {
    local missing=$1
    echo "Installing:$missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "./build.sh installs these with apt-get, which needs root: run it as root, or install sudo" >&2
            echo "(as root: apt-get install sudo && adduser $(id -un) sudo, then log in again)." >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

# Through sudo only apt-get needs root: a build made as root would leave root's files in the
# user's tree, which every later ./build.sh as that user fails to write. So once the packages
# are in, the rest runs again as the user sudo was called by, when the tree is theirs.
as_sudo_user() {
    [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ -n "${SUDO_UID:-}" ] && [ "$SUDO_UID" != 0 ] || return 0
    [ "$(stat -c %u .)" = "$SUDO_UID" ] || return 0
    echo "The packages are in; building as $SUDO_USER, who owns this tree, not as root."
    exec runuser -u "$SUDO_USER" -- "$PWD/build.sh" "${ARGS[@]}"
}

# A build folder holding files of another user (an earlier ./build.sh run as root or through
# sudo) can't be written: CMake would stop with "Could not open file for write". Say what to do.
folder_is_ours() {
    local folder=$1 other
    if [ "$(id -u)" -eq 0 ] || [ ! -e "$folder" ]; then
        return 0
    fi
    other=$(find "$folder" ! -user "$(id -u)" -print -quit 2>/dev/null || true)
    [ -z "$other" ] && return 0
    local me owner
    me=$(id -un)
    owner=$(stat -c %U "$other")
    echo "./build.sh: $folder/ holds files of $owner ('$other' among them), left by an earlier ./build.sh" >&2
    echo "run as $owner or through sudo; as $me it cannot write them. Give them back with" >&2
    echo "    sudo chown -R $me: $folder" >&2
    echo "(or remove the folder: sudo rm -rf $folder), then run ./build.sh again." >&2
    exit 1
}

# build [TARGET]: everything, or only TARGET and what it needs.
build() {
    folder_is_ours build
    # No -G: a fresh build folder takes CMake's default generator, so every fresh build (and
    # CI) proves it works; a folder made before keeps the generator it was made with.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)" ${1:+--target "$1"}
}

case "${1:-}" in
    play)
        install_packages
        # The game, qv-data and the data only: the tests and benches are for `test`.
        build qv_play
        shift
        if [ -x build/bin/qorvane ]; then
            exec build/bin/qorvane "$@"
        fi
        echo "The game's libraries and data are built (build/bin/zzzz.qva), but the game cannot be played yet: it has no start-up."
        ;;
    test)
        # openbox: the display tests under a window manager.
        EXTRA_PACKAGES="openbox" install_packages
        build
        # Every #include stands on a lower floor (docs/architecture.md, Layout).
        tools/check_floors.sh
        cd build
        # Every test runs on a virtual X server of its own with Mesa (tests/with_display.sh);
        # sound tests use SDL's dummy driver.
        SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$(nproc)" --timeout 600
        ;;
    build)
        install_packages
        build
        ;;
    package)
        # CPack's Debian generator asks file about every program; lintian checks the result.
        EXTRA_PACKAGES="file lintian" install_packages
        build
        # dpkg-shlibdeps names the Debian packages of the linked libraries as Depends.
        made=$(cd build && cpack -G DEB 2>&1) || { echo "$made" >&2; exit 1; }
        echo "$made"
        tools/check_package.sh "$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$made")"
        ;;
    sanitize)
        install_packages
        folder_is_ours build-asan
        cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON >/dev/null
        cmake --build build-asan -j "$(nproc)"
        . tests/sanitizer_env.sh
        cd build-asan
        # The one test that asks for an impossible allocation wants null back, not a report.
        impossible="growable_array.a_failed_append_leaves_the_array_and_its_last_element"
        ctest --output-on-failure -j "$(nproc)" --timeout 900 -E "^$impossible\$"
        ASAN_OPTIONS="$ASAN_OPTIONS:allocator_may_return_null=1" ctest --output-on-failure -R "^$impossible\$"
        ;;
    fuzz)
        EXTRA_PACKAGES="clang-14 libclang-rt-14-dev python3" install_packages
        folder_is_ours build-fuzz
        shift
        exec fuzz/run.sh "$@"
        ;;
    *)
        echo "usage: ./build.sh play|test|build|package|sanitize|fuzz [SECONDS]" >&2
        exit 2
        ;;
esac
