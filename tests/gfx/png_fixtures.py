#!/usr/bin/env python3
"""PNG files made and read independently of libpng, for the PNG tests.

png_fixtures.py make DIR   writes the fixture pictures into DIR
png_fixtures.py dump FILE  prints "width height bit_depth colour_type" and then every sample,
                           one row per line, of a non-interlaced PNG
"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, bit_depth, colour_type, rows, before=(), after=()):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    for kind, data in before:
        out += chunk(kind, data)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    for kind, data in after:
        out += chunk(kind, data)
    return out + chunk(b"IEND", b"")


def be16(values):
    return b"".join(struct.pack(">H", v) for v in values)


def text(key, value):
    return (b"tEXt", key + b"\x00" + value)


def custom_mips(width, height):
    # Level k is filled with (k * 20, 255 - k * 20, k) so the tests can tell the levels apart.
    picture = [[(0, 0, 0)] * width for _ in range(height)]
    top = height * 2 // 3
    x = y = k = 0
    while True:
        lw, lh = max(1, width >> k), max(1, top >> k)
        for r in range(lh):
            for c in range(lw):
                picture[y + r][x + c] = (k * 20, 255 - k * 20, k)
        if lw == 1 and lh == 1:
            break
        if y + lh < height:
            y += lh
        else:
            x += lw
        k += 1
    return [[v for p in row for v in p] for row in picture]


def make(folder):
    files = {
        # Palette with a transparent entry 1 and a half-transparent entry 2.
        "palette_trns.png": png(4, 2, 8, 3, [[0, 1, 2, 0], [1, 1, 2, 2]],
                                before=[(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])),
                                        (b"tRNS", bytes([255, 0, 128]))]),
        "rgb16.png": png(3, 2, 16, 2, [be16([0x1234, 0xABCD, 0xFF00, 0, 0xFFFF, 0x8080, 1, 2, 3]),
                                       be16([0x7F7F] * 9)]),
        "rgb8.png": png(2, 2, 8, 2, [[10, 20, 30, 40, 50, 60], [70, 80, 90, 100, 110, 120]]),
        "grey8.png": png(4, 1, 8, 0, [[0, 1, 128, 255]]),
        "grey16.png": png(3, 2, 16, 0, [be16([0, 1, 0x1234]), be16([0x8000, 0xFFFE, 0xFFFF])]),
        "grey_alpha.png": png(2, 1, 8, 4, [[100, 255, 200, 0]]),
        "custom_mips.png": png(64, 96, 8, 2, custom_mips(64, 96), before=[text(b"Comment", b"x [mip_custom] y")]),
        # Too narrow for the layout: level 2 would lie right of the picture.
        "custom_narrow.png": png(1, 96, 8, 2, [[5, 5, 5]] * 96, before=[text(b"Comment", b"[mip_custom]")]),
        "custom_bad.png": png(64, 100, 8, 2, [[9] * 192] * 100, before=[text(b"Comment", b"[mip_custom]")]),
        # Three transparent red pixels and one opaque blue; the key is in the second text chunk.
        "max_alpha.png": png(2, 2, 8, 6, [[255, 0, 0, 0, 255, 0, 0, 0], [255, 0, 0, 0, 0, 0, 255, 255]],
                             before=[text(b"Title", b"leaves")], after=[text(b"Comment", b"[mip_max_alpha]")]),
        "plain_alpha.png": png(2, 2, 8, 6, [[255, 0, 0, 0, 255, 0, 0, 0], [255, 0, 0, 0, 0, 0, 255, 255]]),
        # A header claiming a picture far beyond any texture, with no data to match.
        "huge.png": png(20000, 2, 8, 2, []),
    }
    for name, data in files.items():
        with open(folder + "/" + name, "wb") as f:
            f.write(data)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def dump(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC"
        if kind == b"IHDR":
            width, height, bit_depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    step = max(1, channels * bit_depth // 8)
    stride = width * channels * bit_depth // 8
    raw = zlib.decompress(idat)
    previous = bytearray(stride)
    print(width, height, bit_depth, colour_type)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            row[i] = (row[i] + [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255
        previous = row
        if bit_depth == 16:
            samples = [row[i] << 8 | row[i + 1] for i in range(0, stride, 2)]
        else:
            samples = list(row)
        print(" ".join(str(v) for v in samples))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        dump(sys.argv[2])
