#!/usr/bin/env bash
# bench/editor_brush.sh [TRACK]: one application of Smooth and Smudge at the centre of TRACK
# (default rabbithill) with a 682 ft brush (the whole field) at Strength 1024 (the most the keys
# give on a 1024 ft field), 512, 256, 128, 16 and 1, and a 64 ft one at 1024, 256, 16 and 1,
# side by side in one process with
# a Raise of the same brush (the relighting and the undo blocks every brush pays) and with the
# per-vertex sums they took before, over the same vertices. Wall milliseconds of the fastest of
# five applications (they share their rows among up to four threads) and the CPU time of all
# threads in that application; the old sums once, in CPU time. Then the relighting of the whole field, as the brushes
# do it and vertex by vertex as before (the fastest of five each), and the frames of ground
# texture upkeep a Raise of each brush leaves behind, the slowest of them, with every dirty
# coarse tile rendered in one frame (before) and a few a frame as the editor view does. Last,
# the largest brush on 1, 2 and 4 threads (the most the editor takes), the brushes alone.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
tool="$here/build/bin/qv-editor-brush"
track="${1:-rabbithill}"
[ -x "$tool" ] || { echo "editor_brush: build first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
printf '| brush | radius ft | strength | Raise ms | now ms | now / Raise | now CPU ms | before ms | before / now |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
relight="" upkeep=""
for radius in 682 64; do
    if [ "$radius" = 682 ]; then strengths="1024 512 256 128 16 1"; else strengths="1024 256 16 1"; fi
    while read -r _ mode a b c d e f g h i j k l; do
        if [ "$mode" = upkeep ]; then
            upkeep="$upkeep$(printf '\n| %s | %s | %s | %s | %s | %.1f |' "$radius" "$f" "$h" "$b" "$d" "$(echo "$h / $d" | bc -l)")"
            continue
        fi
        if [ "$mode" = relight ]; then
            relight="$(printf 'Relighting all %s vertices: %s ms by rows, %s ms vertex by vertex (%.1f x).' \
                "$b" "$d" "$f" "$(echo "$f / $d" | bc -l)")"
            continue
        fi
        r="$b" s="$d" raise="$f" now="$h" before="$j" cpu="$l"
        printf '| %s | %s | %s | %s | %s | %.2f | %s | %s | %.0f |\n' "$mode" "$r" "$s" "$raise" "$now" \
            "$(echo "$now / $raise" | bc -l)" "$cpu" "$before" "$(echo "$before / $now" | bc -l)"
    done < <(nice "$tool" "$track" "$radius" $strengths)
done
echo
echo "$relight"
echo
echo "The frames after a Raise until every ground picture is rendered again (wall time, GL finished):"
echo "all dirty coarse tiles in one frame as before, and $(grep -o 'COARSE_TILES_PER_FRAME = [0-9]*' "$here/editor/editor_view.h" | grep -o '[0-9]*$') a frame as the editor view does now."
echo
printf '| radius ft | frames before | slowest frame before ms | frames now | slowest frame now ms | before / now |\n'
printf '|---|---|---|---|---|---|'
echo "$upkeep"
echo
echo "The 682 ft brush by the number of threads (wall ms, fastest of five; Raise is the same brush's own cost):"
echo
printf '| threads | strength | Raise ms | Smooth ms | Smudge ms |\n'
printf '|---|---|---|---|---|\n'
for workers in 1 2 4; do
    nice "$tool" --now --workers "$workers" "$track" 682 1024 256 16 |
        awk -v w="$workers" '{ ms[$2] = $10; raise = $8 } $2 == "smudge" { printf "| %s | %s | %s | %s | %s |\n", w, $6, raise, ms["smooth"], ms["smudge"] }'
done
