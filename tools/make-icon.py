#!/usr/bin/env python3
"""Draws the program's icon: a Windows .ico file, or one PNG per size.

The picture is the demo's own scene in miniature: a shaded ball with a
highlight, standing on a chequered floor seen from above and behind.
The .ico holds 16, 24, 32, 48 and 64 pixels as bottom-up 32-bit DIBs with
alpha (the format's own), and 128 and 256 pixels, which Explorer's large
views use, as PNG (as Windows Vista and later read them). With --png it
writes FOLDER/SIZExSIZE/apps/NAME.png for the desktop's icon theme instead.
No library beyond Python's own is needed.

    python3 tools/make-icon.py platform/win32/resources/tarnwick.ico
    python3 tools/make-icon.py --png FOLDER NAME [SIZE...]
"""
import math
import os
import struct
import sys
import zlib


def pixel(size, x, y):
    """Colour (r, g, b, a) of the icon at pixel centre (x, y), y downwards."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    r = g = b = a = 0.0
    # Floor: the lower half, a perspective chequer fading into the distance.
    if v > 0.52:
        depth = (v - 0.45) / 0.55
        fx = (u - 0.5) / depth
        fz = 1.0 / depth
        check = (math.floor(fx * 3.0) + math.floor(fz * 3.0)) % 2
        base = (0.55, 0.42, 0.25) if check else (0.33, 0.25, 0.15)
        shade = min(1.0, 0.35 + depth)
        # The ball's shadow.
        sd = math.hypot((u - 0.5) / 0.36, (v - 0.86) / 0.08)
        if sd < 1.0:
            shade *= 0.45 + 0.55 * sd
        r, g, b = (c * shade for c in base)
        a = 1.0
    # Ball: a sphere lit from the upper left, with a band like the texture's.
    dx = (u - 0.5) / 0.34
    dy = (v - 0.52) / 0.34
    d2 = dx * dx + dy * dy
    if d2 <= 1.0:
        nz = math.sqrt(1.0 - d2)
        light = (-0.45, -0.55, 0.70)
        lambert = max(0.0, dx * light[0] + dy * light[1] + nz * light[2])
        band = abs(dy * 0.8 + dx * 0.3) < 0.22
        base = (0.95, 0.78, 0.15) if band else (0.15, 0.42, 0.85)
        spec = max(0.0, lambert) ** 24
        r, g, b = (min(1.0, c * (0.22 + 0.78 * lambert) + spec * 0.8) for c in base)
        # A soft rim so small sizes keep a round outline.
        edge = min(1.0, (1.0 - math.sqrt(d2)) * size * 0.34)
        a = max(a, edge)
    return r, g, b, a


def image(size):
    samples = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples - 0.5
                    py = y + (sy + 0.5) / samples - 0.5
                    r, g, b, a = pixel(size, px, py)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                colour = [acc[i] / acc[3] for i in range(3)]
            else:
                colour = [0.0, 0.0, 0.0]
            row.append(tuple(int(round(c * 255)) for c in colour) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def dib(size):
    rows = image(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha decides; the AND mask is clear
    return header + bytes(pixels) + mask


def png(size):
    rows = image(size)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]
PNG_IN_ICO_FROM = 128
THEME_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def write_ico(out):
    images = [png(s) if s >= PNG_IN_ICO_FROM else dib(s) for s in ICO_SIZES]
    data = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    offset = 6 + 16 * len(ICO_SIZES)
    for s, img in zip(ICO_SIZES, images):
        dim = 0 if s == 256 else s
        data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        data += img
    with open(out, "wb") as f:
        f.write(data)


def write_theme(folder, name, sizes):
    for s in sizes:
        path = os.path.join(folder, "%dx%d" % (s, s), "apps")
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, name + ".png"), "wb") as f:
            f.write(png(s))


def main():
    args = sys.argv[1:]
    if args and args[0] == "--png":
        if len(args) < 3:
            sys.exit("usage: make-icon.py --png FOLDER NAME [SIZE...]")
        write_theme(args[1], args[2], [int(a) for a in args[3:]] or THEME_SIZES)
    else:
        write_ico(args[0] if args else "tarnwick.ico")


if __name__ == "__main__":
    main()
