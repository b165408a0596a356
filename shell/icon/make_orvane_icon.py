#!/usr/bin/env python3
"""Draws Orvane's icons and writes one as a ten-image .ico file, or the installer's side picture.

The program's picture is a closed parcel (the archive) with a white arrow pointing out of it;
the document picture, shown for .hv3 files, is a white page with a folded corner carrying the
same parcel. Each is drawn from shapes at 4x4 supersampling, then written at 48, 32 and 16
pixels in 16 colours (the standard VGA palette), 256 colours (a 6x6x6 cube plus greys) and true
colour, in that order, and last at 256 pixels as a PNG with alpha (Explorer's large views).
The side picture of the installer's welcome and finish pages (164 x 314, a 24-bit BMP) is the
parcel on a blue ground.
Usage: make_orvane_icon.py [--document] OUTPUT.ico
       make_orvane_icon.py --side-picture OUTPUT.bmp
"""
import struct
import sys
import zlib

SIZES = (48, 32, 16)
LARGE = 256
SIDE_WIDTH, SIDE_HEIGHT = 164, 314
SIDE_TOP = (0, 70, 140)
SIDE_BOTTOM = (60, 140, 210)
SUPERSAMPLE = 4

BODY = (214, 150, 62)
BODY_DARK = (150, 96, 30)
LID = (236, 186, 96)
OUTLINE = (70, 44, 14)
ARROW = (255, 255, 255)
ARROW_EDGE = (0, 90, 170)
PAGE = (255, 255, 255)
PAGE_FOLD = (200, 206, 214)
PAGE_EDGE = (96, 104, 116)

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
CUBE256 = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
CUBE256 += [(i * 255 // 39,) * 3 for i in range(40)]


def sample(u, v):
    """Colour at (u, v) in the unit square, or None where the icon is transparent."""
    if not (0.08 <= u <= 0.92 and 0.14 <= v <= 0.94):
        return None
    edge = min(u - 0.08, 0.92 - u, v - 0.14, 0.94 - v)
    # The arrow: a shaft and a head pointing down, centred on the parcel.
    if 0.43 <= u <= 0.57 and 0.30 <= v <= 0.62:
        return ARROW if min(u - 0.43, 0.57 - u) > 0.02 else ARROW_EDGE
    head = 0.62 <= v <= 0.84 and abs(u - 0.5) <= (0.84 - v) * 1.1
    if head:
        return ARROW if abs(u - 0.5) <= (0.84 - v) * 1.1 - 0.03 else ARROW_EDGE
    if edge < 0.045:
        return OUTLINE
    if v < 0.32:
        return LID
    return BODY if u < 0.78 else BODY_DARK


def sample_document(u, v):
    """The page: a sheet whose top right corner is folded down, the parcel on its lower part."""
    left, right, top, bottom, fold = 0.14, 0.86, 0.02, 0.98, 0.24
    if not (left <= u <= right and top <= v <= bottom):
        return None
    # Past the fold's diagonal the corner is cut away.
    beyond = (u - (right - fold)) - (v - top)
    if beyond > 0:
        return None
    parcel = sample((u - 0.22) / 0.56, (v - 0.36) / 0.56)
    if parcel is not None:
        return parcel
    edge = min(u - left, right - u, v - top, bottom - v, -beyond / 1.4)
    if edge < 0.035:
        return PAGE_EDGE
    if u > right - fold and v < top + fold:
        return PAGE_FOLD if u - (right - fold) < 0.035 or v - (top + fold) > -0.035 else PAGE
    return PAGE


def render(size, picture=sample):
    """Rows top to bottom of (r, g, b) or None, averaging SUPERSAMPLE^2 samples per pixel."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = []
        for x in range(size):
            hits = [picture((x + (i + 0.5) / n) / size, (y + (j + 0.5) / n) / size)
                    for j in range(n) for i in range(n)]
            opaque = [c for c in hits if c is not None]
            if len(opaque) * 2 < len(hits):
                row.append(None)
            else:
                row.append(tuple(sum(c[k] for c in opaque) // len(opaque) for k in range(3)))
        rows.append(row)
    return rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def image_bytes(rows, bits):
    """BITMAPINFOHEADER, palette, colour bits and AND mask of one icon image, rows bottom-up."""
    size = len(rows)
    palette = {4: VGA16, 8: CUBE256}.get(bits, [])
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette), 0)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    colour = b""
    mask = b""
    for row in reversed(rows):
        line = bytearray()
        if bits == 24:
            for c in row:
                r, g, b = c or (0, 0, 0)
                line += bytes((b, g, r))
        else:
            indices = [nearest(palette, c) if c else 0 for c in row]
            if bits == 8:
                line += bytes(indices)
            else:
                for i in range(0, size, 2):
                    line.append(indices[i] << 4 | indices[i + 1])
        colour += pad4(bytes(line))
        bits_line = bytearray((size + 7) // 8)
        for x, c in enumerate(row):
            if c is None:
                bits_line[x // 8] |= 0x80 >> (x % 8)
        mask += pad4(bytes(bits_line))
    return header + table + colour + mask


def png_bytes(rows):
    """An RGBA PNG of the rows, transparent where there is no colour; the same bytes every run."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes((*c, 255)) if c else b"\0\0\0\0" for c in row) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_icon(picture, path):
    images = []
    for bits in (4, 8, 24):
        for size in SIZES:
            images.append((size, bits, image_bytes(render(size, picture), bits)))
    images.append((LARGE, 32, png_bytes(render(LARGE, picture))))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        # The directory's byte holds 0 for 256 pixels.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    with open(path, "wb") as f:
        f.write(out)


def write_side_picture(path):
    """The parcel, 124 pixels wide, in the upper part of a ground that lightens downwards."""
    parcel_size, parcel_left, parcel_top = 124, 20, 48
    parcel = render(parcel_size)
    rows = []
    for y in range(SIDE_HEIGHT):
        t = y / (SIDE_HEIGHT - 1)
        ground = tuple(round(SIDE_TOP[k] + (SIDE_BOTTOM[k] - SIDE_TOP[k]) * t) for k in range(3))
        row = []
        for x in range(SIDE_WIDTH):
            px, py = x - parcel_left, y - parcel_top
            inside = 0 <= px < parcel_size and 0 <= py < parcel_size
            row.append((parcel[py][px] if inside else None) or ground)
        rows.append(row)
    pixels = b"".join(pad4(b"".join(bytes((b, g, r)) for (r, g, b) in row)) for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, SIDE_WIDTH, SIDE_HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    if sys.argv[1] == "--side-picture":
        write_side_picture(sys.argv[-1])
    else:
        write_icon(sample_document if sys.argv[1] == "--document" else sample, sys.argv[-1])


if __name__ == "__main__":
    main()
