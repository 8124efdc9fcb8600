#!/usr/bin/python3
"""Decodes PNG files for the web-export tests.

Usage: png_info.py FILE [RRGGBB ...]
Prints the width and the height, then for each colour given the number of
pixels of exactly that colour, all on one line. Every chunk's CRC and the
whole image data are checked; a file that does not decode ends with exit 1.
"""
import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, idat, palette, header = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in " + kind.decode())
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if interlace:
        raise ValueError("interlaced PNG not read")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    step = max(1, bits // 8)
    raw = zlib.decompress(idat)
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of the wrong size")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError("unknown filter")
        rows.append(bytes(line))
        previous = line
    return width, height, depth, colour, palette, rows


def pixels(width, depth, colour, palette, rows):
    for line in rows:
        if colour == 3:
            per_byte = 8 // depth
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                yield bytes(palette[(byte >> shift) & ((1 << depth) - 1)])
        elif colour in (2, 6):
            size = 3 if colour == 2 else 4
            for x in range(width):
                yield line[x * size:x * size + 3]
        else:
            size = 1 if colour == 0 else 2
            for x in range(width):
                yield bytes([line[x * size]] * 3)


def main():
    try:
        width, height, depth, colour, palette, rows = decode(sys.argv[1])
    except (ValueError, TypeError, struct.error, zlib.error, OSError) as error:
        print("not a readable PNG:", error)
        return 1
    wanted = [bytes.fromhex(c) for c in sys.argv[2:]]
    counts = [0] * len(wanted)
    if wanted:
        for pixel in pixels(width, depth, colour, palette, rows):
            for i, c in enumerate(wanted):
                if pixel == c:
                    counts[i] += 1
    print(" ".join(str(v) for v in [width, height] + counts))
    return 0


sys.exit(main())
