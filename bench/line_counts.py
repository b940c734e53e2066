#!/usr/bin/env python3
"""bench/line_counts.py FILE...: the number of lines in each segment of racing-lines files
(plain or gzip), one row per file, and the smallest count."""
import gzip
import sys


def counts(path):
    raw = open(path, 'rb').read()
    if raw[:2] == b'\x1f\x8b':
        raw = gzip.decompress(raw)
    rows = raw.decode('ascii', 'replace').split('\n')
    head = rows[0].split()
    if len(head) != 2 or head[0] != 'ct03':
        return []
    out, i = [], 1
    for _ in range(int(head[1])):
        n = int(rows[i])
        i += 1
        out.append(n)
        for _ in range(n):
            i += 1 + int(rows[i].split()[0])
    return out


for path in sys.argv[1:]:
    c = counts(path)
    print(path, 'segments', len(c), 'fewest', min(c) if c else 0, 'counts', ' '.join(map(str, c)))
