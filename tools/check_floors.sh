#!/usr/bin/env bash
# tools/check_floors.sh [ROOT]: fails on any #include "dir/..." that reaches up or sideways.
# The folders stand on each other: platform < core < gfx < terrain < track < bike < race < ai
# < net < frontend < editor; a file includes its own folder and the ones below. frontend calls
# the editor only through the pointers the editor hands it at start-up; the game's entry
# (program/) stands on every floor. qv-server (server/) stands on net and below; fuzz
# harnesses (fuzz/) may reach any reader up to frontend. tests/, bench/ and tools/ are not
# checked.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
FLOORS="platform core gfx terrain track bike race ai net frontend editor"
rank() {
    local i=0 f
    for f in $FLOORS; do
        [ "$f" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}
# highest floor a file of this folder may include; empty for a folder that is not checked
ceiling() {
    case "$1" in
        server) rank net ;;
        fuzz) rank frontend ;;
        *) rank "$1" ;;
    esac
}
bad=0
cd "$root" || exit 2
for dir in $FLOORS server fuzz; do
    [ -d "$dir" ] || continue
    top=$(ceiling "$dir")
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        target=$(sed -n "${line}p" "$file" | sed 's/.*#include *"\([^"]*\)".*/\1/')
        inc="${target%%/*}"
        [ "$inc" = "$target" ] && continue  # no folder: a local or generated header
        ri=$(rank "$inc")
        ok=0
        if [ "$inc" = "$dir" ]; then ok=1
        elif [ "$ri" -ge 0 ] && [ "$ri" -lt "$(rank "$dir")" ] && [ "$dir" != server ] && [ "$dir" != fuzz ]; then ok=1
        elif { [ "$dir" = server ] || [ "$dir" = fuzz ]; } && [ "$ri" -ge 0 ] && [ "$ri" -le "$top" ]; then ok=1
        fi
        if [ "$ok" = 0 ]; then
            echo "$file:$line: includes \"$target\": $dir may not stand on $inc" >&2
            bad=1
        fi
    done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" | cut -d: -f1,2)
done
[ "$bad" = 0 ] && echo "check_floors: every include stands on a lower floor"
exit $bad
