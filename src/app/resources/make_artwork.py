#!/usr/bin/env python3
"""Draws the program's icon (MAINICON.png, 48 x 48, and the same picture as MAINICON.ico for
the Windows program's resource) and the main window's logo (logo.bmp, 59 x 37 at 24 bits per
pixel). Run once by hand; the files it writes are committed."""
import struct
import zlib
from pathlib import Path

SAMPLES = 4  # per axis, for smooth edges


def rounded_rect(x, y, w, h, r):
    cx, cy = min(max(x, r), w - r), min(max(y, r), h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= w and 0 <= y <= h


def polygon(x, y, points):
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def arrow(cx, top, bottom, half_head, half_shaft, head_height):
    neck = top + head_height
    return [(cx, top), (cx + half_head, neck), (cx + half_shaft, neck), (cx + half_shaft, bottom),
            (cx - half_shaft, bottom), (cx - half_shaft, neck), (cx - half_head, neck)]


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def render(width, height, shade):
    """shade(x, y) gives (r, g, b, a) for a point; pixels average SAMPLES x SAMPLES points."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            colour = tuple(round(c / acc[3]) for c in acc[:3]) if acc[3] else (0, 0, 0)
            row.append(colour + (round(alpha * 255),))
        pixels.append(row)
    return pixels


TOP, BOTTOM = (46, 150, 170), (16, 70, 96)
WHITE, GOLD = (255, 255, 255), (244, 196, 64)


def emblem(width, height, radius, arrow_points, stripes):
    def shade(x, y):
        if not rounded_rect(x, y, width, height, radius):
            return (0, 0, 0, 0.0)
        if polygon(x, y, arrow_points):
            return WHITE + (1.0,)
        for sx, sy, sw, sh in stripes:
            if sx <= x <= sx + sw and sy <= y <= sy + sh:
                return GOLD + (1.0,)
        return mix(TOP, BOTTOM, y / height) + (1.0,)
    return shade


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                     chunk(b"IEND", b""))


def write_bmp24(path, pixels, background):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b, a in row:
            r, g, b = mix(background, (r, g, b), a / 255)
            line += bytes((b, g, r))
        body += line + b"\x00" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 3780, 3780, 0, 0)
    path.write_bytes(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(body), 0, 0, 14 + len(info)) + info + body)


def write_ico(path, png):
    # One 48 x 48 image, stored as the PNG itself, which icon files may hold.
    entry = struct.pack("<BBBBHHII", 48, 48, 0, 0, 1, 32, len(png), 6 + 16)
    path.write_bytes(struct.pack("<HHH", 0, 1, 1) + entry + png)


def main():
    here = Path(__file__).resolve().parent
    icon = emblem(48, 48, 9, arrow(24, 7, 31, 13, 5, 12), [(10, 35, 28, 3), (14, 40, 20, 3)])
    write_png(here / "MAINICON.png", render(48, 48, icon))
    write_ico(here / "MAINICON.ico", (here / "MAINICON.png").read_bytes())
    logo = emblem(59, 37, 7, arrow(18, 5, 32, 10, 4, 10), [(33, 9, 19, 3), (33, 17, 19, 3), (33, 25, 19, 3)])
    write_bmp24(here / "logo.bmp", render(59, 37, logo), WHITE)


if __name__ == "__main__":
    main()
