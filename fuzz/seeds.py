#!/usr/bin/env python3
"""fuzz/seeds.py DATA_ARCHIVE OUT: a seed folder per harness, cut from the data tool's archive.

Seeds are the data tool's own files (inflated where the reader sees them inflated), kept
small so that the fuzzers run fast; multi-file inputs are parts of a 4-byte little-endian
length and the bytes (fuzz/fuzz_env.h).
"""
import gzip
import os
import struct
import sys

SEED_MAX = 64 * 1024


def members(path):
    data = open(path, 'rb').read()
    pos, listed = 0, []
    while True:
        end = data.index(b'\n', pos)
        line = data[pos:end].decode('latin-1')
        pos = end + 1
        if line == '-':
            break
        size, name = line.split(' ', 1)
        listed.append((name, int(size)))
    out = {}
    for name, size in listed:
        out[name] = data[pos:pos + size]
        pos += size
    return out


def plain(files, name):
    """The bytes a reader sees for name: the member, or its ".gz" twin inflated."""
    if name in files:
        return files[name]
    if name + '.gz' in files:
        return gzip.decompress(files[name + '.gz'])
    return None


def parts(*chunks):
    out = b''
    for c in chunks:
        if c is None:
            out += struct.pack('<I', 0xffffffff)  # an absent file
        else:
            out += struct.pack('<I', len(c)) + c
    return out


def put(out, harness, name, data):
    if data is None:
        return
    folder = os.path.join(out, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name.replace('/', '_')), 'wb') as f:
        f.write(data if harness == 'terrain' else data[:SEED_MAX])


def main():
    files = members(sys.argv[1])
    out = sys.argv[2]
    small = {n: b for n, b in files.items() if len(b) <= SEED_MAX}

    for n, b in small.items():
        if n.endswith('.gz'):
            put(out, 'gzip', n, b)
        if n.endswith('.png'):
            put(out, 'png', n, b)
            put(out, 'texture', n, b)
        if n.endswith(('.w7', '.w6', '.ppm', '.pgm')):
            put(out, 'image', n, b)
            put(out, 'texture', n, b)
        if n.endswith(('.ppm.gz', '.pgm.gz')):
            put(out, 'image', n, gzip.decompress(b))
        if n.endswith('.wq'):
            put(out, 'model', n, b)
        if n.endswith('.shp'):
            put(out, 'shape', n, b)
            put(out, 'scanf', n, b)
        if n.endswith('.pipeinfo'):
            put(out, 'pipeinfo', n, b)
        if n.startswith('numbers'):
            put(out, 'font', n, b)
        if n.endswith(('tileinfo', 'timing_gates', 'desc', '.series', 'lighting', 'decals')):
            put(out, 'scanf', n, b)

    # Two small archives of data members, one with a gzip member.
    chosen = [n for n in sorted(small) if len(small[n]) < 2048][:6]
    header = ''.join('%d %s\n' % (len(small[n]), n) for n in chosen) + '-\n'
    put(out, 'archive', 'members', header.encode() + b''.join(small[n] for n in chosen))
    gz = [n for n in sorted(small) if n.endswith('.gz') and len(small[n]) < 4096][:2]
    header = ''.join('%d %s\n' % (len(small[n]), n) for n in gz) + '-\n'
    put(out, 'archive', 'gzip_members', header.encode() + b''.join(small[n] for n in gz))

    # An animated texture of two of the data's own frames.
    frames = [files[n] for n in sorted(files) if n.startswith('flaggers/start-')][:2]
    if len(frames) == 2:
        put(out, 'texture', 'anim.seq', b'ANIM1 2 2 8 1 0 1\n' + frames[0] + b'\n' + frames[1])

    for track in ('testfield', 'rabbithill'):
        put(out, 'lines', track, plain(files, track + '/lines_novice'))
        terrain = [plain(files, '%s/%s' % (track, f)) for f in
                   ('terrain.hf', 'terrain.png', 'tilemap', 'tileinfo', 'texturelist', 'shadingx2.ppm',
                    'shading.ppm', 'shadows.pgm', 'decals')]
        if track != 'testfield':
            # At the smallest size (testfield's), flat, with its own tiles and decals: a
            # field of the full size costs the fuzzer sixteen times the inputs.
            terrain[0] = terrain[0].split(b'\n', 1)[0].split(b' ', 1)[1]
            terrain[0] = b'7 ' + terrain[0] + b'\n'
            terrain[1] = terrain[5] = terrain[6] = terrain[7] = None
            terrain[2] = terrain[2][:128 * 128] if terrain[2] else None
        put(out, 'terrain', track, parts(*terrain))
        put(out, 'track', track, parts(*[plain(files, '%s/%s' % (track, f)) for f in
                                          ('statues', 'billboards', 'timing_gates', 'flaggers',
                                           'lighting', 'map.png')]))
    # A client's opening: HELLO with a password, then the next packets of the handshake with
    # the slot and challenge left for the fuzzer to find.
    def datagram(who, steps, body):
        return bytes([who | steps << 2]) + struct.pack('<H', len(body)) + body
    hello = bytes([0, 1, 0, 0, 0]) + struct.pack('<II', 0, 8)
    info = bytes([3]) + struct.pack('<III', 0, 0, 0) + bytes(28) + b'crf250(2009)||||12|Fuzz'
    acks = b''.join(bytes([k]) + struct.pack('<III', 0, 0, 1) for k in (5, 9, 14, 15))
    put(out, 'server', 'session', datagram(0, 1, hello) + datagram(1, 0, hello) + datagram(0, 4, info) +
        b''.join(datagram(0, 2, acks[i:i + 13]) for i in range(0, len(acks), 13)))

    for n, b in files.items():
        if n.endswith('.series'):
            put(out, 'series', n, parts(b, b'1 2 3 4 5 6 7 8 9 10 \n'))


if __name__ == '__main__':
    main()
