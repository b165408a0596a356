#!/usr/bin/env python3
"""Draws Orvane's icons and writes one as a nine-image .ico file.

The program's picture is a closed parcel (the archive) with a white arrow pointing out of it;
the document picture, shown for .hv3 files, is a white page with a folded corner carrying the
same parcel. Each is drawn from shapes at 4x4 supersampling, then written at 48, 32 and 16
pixels in 16 colours (the standard VGA palette), 256 colours (a 6x6x6 cube plus greys) and true
colour, in that order.
Usage: make_orvane_icon.py [--document] OUTPUT.ico
"""
import struct
import sys

SIZES = (48, 32, 16)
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


def main():
    picture = sample_document if sys.argv[1] == "--document" else sample
    images = []
    for bits in (4, 8, 24):
        for size in SIZES:
            images.append((size, bits, image_bytes(render(size, picture), bits)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    with open(sys.argv[-1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
