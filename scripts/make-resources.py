#!/usr/bin/env python3
"""Draws the status dialog's pictures: icon resource 102 (one 32 x 32 image,
16 colours) and bitmap resource 103 (the 375 x 18 banner, 16 colours).

Standard library only. Run from anywhere; it writes launcher.ico and
banner.bmp beside the dialog resource. The output is committed, so a build
never needs Python."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "programs", "win32")

# The sixteen colours every 16-colour display has, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def pack_rows(pixels, width):
    """4-bit rows, bottom-up, each padded to a multiple of four bytes."""
    stride = ((width + 7) // 8) * 4
    out = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, width, 2):
            high = row[x]
            low = row[x + 1] if x + 1 < width else 0
            line.append((high << 4) | low)
        line.extend(b"\0" * (stride - len(line)))
        out.extend(line)
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_size, 0, 0, 16, 0)


def draw_icon():
    """A parcel with a blue arrow going into it: something is being installed."""
    size = 32
    image = [[None] * size for _ in range(size)]  # None is transparent

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                image[y][x] = colour

    # The parcel: front face, top face, side face, outlined.
    fill(4, 14, 21, 29, OLIVE)
    for y in range(8, 14):
        shift = 14 - y
        for x in range(4 + shift, 22 + shift):
            image[y][x] = YELLOW
    for x in range(22, 28):
        top = 14 - (x - 21)
        for y in range(top, 30 - (x - 21)):
            image[y][x] = MAROON
    for x in range(4, 22):
        image[29][x] = BLACK
        image[14][x] = BLACK
    for y in range(14, 30):
        image[y][4] = BLACK
        image[y][21] = BLACK
    for i in range(7):
        image[14 - i][21 + i] = BLACK
        image[14 - i][4 + i] = BLACK
        image[29 - i][21 + i] = BLACK
    for x in range(10, 28):
        image[8][x] = BLACK
    for y in range(8, 24):
        image[y][27] = BLACK
    # The tape across the parcel.
    fill(12, 15, 13, 28, SILVER)
    # The arrow coming down into the parcel.
    fill(14, 0, 17, 9, BLUE)
    for i in range(6):
        for x in range(10 + i, 22 - i):
            image[10 + i][x] = BLUE
    for y in range(0, 10):
        image[y][13] = NAVY
        image[y][18] = NAVY

    xor = [[c if c is not None else BLACK for c in row] for row in image]
    # The AND mask: 1 bits are transparent. One bit a pixel, rows of 4 bytes.
    mask = bytearray()
    for row in reversed(image):
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 1 << (31 - x)
        mask.extend(struct.pack(">I", bits))

    pixels = pack_rows(xor, size)
    image_bytes = info_header(size, size * 2, len(pixels) + len(mask)) + palette_bytes() + pixels + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image_bytes), 6 + 16)
    return directory + entry + image_bytes


def draw_banner():
    """A band of blues that runs along the top edge of the dialog, lighter to
    the right, with a row of white diamonds at its left end."""
    width, height = 375, 18
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    steps = [NAVY, BLUE, TEAL, AQUA]
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            position = x * (len(steps) - 1) / (width - 1)
            base = min(int(position), len(steps) - 2)
            fraction = position - base
            colour = steps[base + 1] if fraction * 16 > bayer[y % 4][x % 4] else steps[base]
            row.append(colour)
        pixels.append(row)
    for centre in range(9, 90, 18):
        for y in range(height):
            reach = 6 - abs(y - 8)
            for x in range(centre - reach, centre + reach + 1):
                if 0 <= x < width and reach >= 0:
                    pixels[y][x] = WHITE if reach > 1 else SILVER
    for x in range(width):
        pixels[height - 1][x] = BLACK
    data = pack_rows(pixels, width)
    header = info_header(width, height, len(data)) + palette_bytes()
    offset = 14 + len(header)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return file_header + header + data


def main():
    with open(os.path.join(OUT, "launcher.ico"), "wb") as f:
        f.write(draw_icon())
    with open(os.path.join(OUT, "banner.bmp"), "wb") as f:
        f.write(draw_banner())


if __name__ == "__main__":
    main()
