#!/usr/bin/env python3
"""bench/line_splice.py INTO FROM SEGMENTS: replaces the lines of the table segments SEGMENTS
(comma-separated indices) of the plain racing-lines file INTO with those of the same segments
of FROM, learned on the same track at another pace. The rest of INTO is kept as it is."""
import sys


def segments(path):
    rows = open(path, 'rb').read().decode('ascii').split('\n')
    head = rows[0].split()
    if len(head) != 2 or head[0] != 'ct03':
        sys.exit('line_splice: %s is not a lines file' % path)
    out, i = [], 1
    for _ in range(int(head[1])):
        start = i
        n = int(rows[i])
        i += 1
        for _ in range(n):
            i += 1 + int(rows[i].split()[0])
        out.append(rows[start:i])
    return rows[0], out, rows[i:]


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: bench/line_splice.py INTO FROM SEGMENTS')
    head, into, tail = segments(sys.argv[1])
    other_head, other, _ = segments(sys.argv[2])
    if other_head != head:
        sys.exit('line_splice: the two files have different segment tables')
    for s in sys.argv[3].split(','):
        into[int(s)] = other[int(s)]
    rows = [head] + [row for seg in into for row in seg] + tail
    open(sys.argv[1], 'wb').write('\n'.join(rows).encode('ascii'))


main()
