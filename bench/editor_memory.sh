#!/usr/bin/env bash
# bench/editor_memory.sh BUILD: the peak memory of the terrain alone and with the editor after
# nine strokes over the whole field (the ring's worst case), at 8, 10 and 12 levels, side by
# side; the ratio is with the editor / terrain alone.
set -eu
build=${1:-build}
tool="$build/bin/qv-editor-memory"
printf '| levels | vertices | snapshots kept (of 8) | terrain alone MiB | with the editor MiB | ratio |\n'
printf '|---|---|---|---|---|---|\n'
for n in 8 10 12; do
    alone=$(nice "$tool" "$n" --no-editor)
    with=$(nice "$tool" "$n")
    a=$(echo "$alone" | sed 's/.*peak_mib //')
    w=$(echo "$with" | sed 's/.*peak_mib //')
    v=$(echo "$with" | sed 's/.*vertices \([0-9]*\).*/\1/')
    s=$(echo "$with" | sed 's/.*kept \([0-9]*\).*/\1/')
    printf '| %s | %s | %s | %s | %s | %.2f |\n' "$n" "$v" "$s" "$a" "$w" "$(echo "$w / $a" | bc -l)"
done
