#!/usr/bin/env bash
# bench/save_sync.sh [BUILD] [FOLDER] [COUNT]: what syncing a save to the disk costs, for the
# sizes the game writes at a race's end (results.txt, config: a few KiB) and an editor's
# shading file (about 1 MiB on rabbithill). Each save is timed with its syncs and, alternating
# with it in the same folder, renamed without them; the ratio is synced / unsynced. FOLDER
# defaults to a new folder under $HOME, on the file system the user folder lives on.
set -eu
build=${1:-build}
tool="$build/bin/qv-save-sync"
[ -x "$tool" ] || { echo "save_sync: build qv-save-sync first" >&2; exit 2; }
folder=${2:-$(mktemp -d "$HOME/qv-save-sync.XXXXXX")}
count=${3:-200}
trap 'rm -rf "$folder"' EXIT
printf '| bytes | synced median ms | slowest | unsynced median ms | slowest | ratio of medians |\n'
printf '|---|---|---|---|---|---|\n'
for bytes in 2048 16384 1048576; do
    out=$(nice "$tool" "$folder" "$count" "$bytes")
    sm=$(echo "$out" | sed -n 's/^synced median_ms \([0-9.]*\).*/\1/p')
    ss=$(echo "$out" | sed -n 's/^synced .*slowest_ms \([0-9.]*\)/\1/p')
    um=$(echo "$out" | sed -n 's/^unsynced median_ms \([0-9.]*\).*/\1/p')
    us=$(echo "$out" | sed -n 's/^unsynced .*slowest_ms \([0-9.]*\)/\1/p')
    printf '| %s | %s | %s | %s | %s | %.1f |\n' "$bytes" "$sm" "$ss" "$um" "$us" "$(echo "$sm / $um" | bc -l)"
done
