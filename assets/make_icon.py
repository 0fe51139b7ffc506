#!/usr/bin/env python3
"""Draws the window icon, tolvane.ico: a wave above lines of figures, in the
16 standard colours, as a 32 x 32 and a 16 x 16 picture (4 bits per pixel)."""
import math
import struct
import sys
from pathlib import Path

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GREY, YELLOW, CYAN, WHITE = 0, 4, 7, 8, 11, 14, 15
CLEAR = None


def tile(size, radius):
    """A navy tile with a black edge and rounded corners; None is transparent."""
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            dx = max(radius - x, x - (size - 1 - radius), 0)
            dy = max(radius - y, y - (size - 1 - radius), 0)
            distance = math.hypot(dx, dy)
            if distance <= radius + 0.3:
                edge = distance > radius - 0.7 or x in (0, size - 1) or y in (0, size - 1)
                pixels[y][x] = BLACK if edge else NAVY
    return pixels


def wave(pixels, left, right, middle, amplitude, period, colour, thick):
    previous = None
    for x in range(left, right + 1):
        y = round(middle - amplitude * math.sin(2 * math.pi * (x - left) / period))
        span = range(min(y, previous), max(y, previous) + 1) if previous is not None else [y]
        for row in span:
            for extra in range(thick):
                pixels[row + extra][x] = colour
        previous = y


def figures(pixels, row, runs, colour):
    """A line of text as dashes: (start, length) pairs."""
    for start, length in runs:
        for x in range(start, start + length):
            pixels[row][x] = colour


def icon32():
    pixels = tile(32, 4)
    wave(pixels, 4, 27, 10, 5, 12, CYAN, 2)
    figures(pixels, 20, [(5, 4), (11, 2), (15, 6)], WHITE)
    figures(pixels, 23, [(5, 4), (11, 2), (15, 5), (22, 3)], SILVER)
    figures(pixels, 26, [(5, 4), (11, 2), (15, 7)], WHITE)
    figures(pixels, 20, [(24, 3)], YELLOW)
    return pixels


def icon16():
    pixels = tile(16, 2)
    wave(pixels, 2, 13, 5, 2.5, 8, CYAN, 1)
    figures(pixels, 10, [(3, 2), (6, 5)], WHITE)
    figures(pixels, 12, [(3, 2), (6, 3), (10, 2)], SILVER)
    return pixels


def bitmap(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor = b""
    mask = b""
    for row in reversed(pixels):
        nibbles = [0 if p is None else p for p in row]
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor += line + b"\0" * (-len(line) % 4)
        bits = 0
        for p in row:
            bits = (bits << 1) | (p is None)
        line = bits.to_bytes(size // 8, "big")
        mask += line + b"\0" * (-len(line) % 4)
    return header + colours + xor + mask


def ico(pictures):
    images = [bitmap(p) for p in pictures]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for pixels, image in zip(pictures, images):
        size = len(pixels)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("tolvane.ico")
    target.write_bytes(ico([icon32(), icon16()]))
