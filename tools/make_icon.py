#!/usr/bin/env python3
"""Draws the program's icon: 32x32, 16 colours, one image. Writes demo/app/MAINICON.ico."""
import struct
import sys

# The standard 16-colour palette (blue, green, red, reserved).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
NAVY, GREY, DARK, YELLOW, BLACK = 4, 7, 8, 11, 0
SIZE = 32


def draw():
    """A window with a title bar; a yellow Z on its navy client area."""
    px = [[None] * SIZE for _ in range(SIZE)]  # None: transparent
    for y in range(2, 30):
        for x in range(1, 31):
            px[y][x] = BLACK if x in (1, 30) or y in (2, 29) else NAVY
    for y in range(3, 8):
        for x in range(2, 30):
            px[y][x] = GREY
    for x in (25, 26, 27):
        px[5][x] = DARK
    for y in range(10, 27):
        for x in range(6, 26):
            top, bottom = y < 13, y > 23
            # the diagonal runs from the top right to the bottom left
            d = 25 - (y - 10) * 19 // 16
            if top or bottom or d - 2 <= x <= d + 2:
                px[y][x] = YELLOW
    return px


def ico(px):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up rows
        row = px[y]
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append(hi << 4 | lo)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "demo/app/MAINICON.ico"
    with open(out, "wb") as f:
        f.write(ico(draw()))
