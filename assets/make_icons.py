#!/usr/bin/env python3
"""Makes the menu icons, assets/icons/SIZExSIZE.png, from the window's
16-colour icon (assets/tolvane.ico): each size from the picture that divides it,
every pixel repeated, so edges stay as sharp as in the original.

    python3 assets/make_icons.py [FOLDER]     (default: assets/icons)
"""
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ICO = HERE / "tolvane.ico"
# Size of the menu icon: (picture it is made from, times each pixel is repeated).
SIZES = {16: (16, 1), 32: (32, 1), 48: (16, 3), 64: (32, 2), 128: (32, 4)}
CLEAR = 16  # palette index of the transparent pixels, after the 16 colours


def pictures(ico):
    """{size: (palette of 16 RGB triples, rows of indices top first)} of a
    4-bit icon file; pixels set in the AND mask become CLEAR."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert kind == 1, "not an icon file"
    found = {}
    for entry in range(count):
        _, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * entry)
        header_size, width, double_height, _, bits = struct.unpack_from("<IiiHH", ico, offset)
        assert bits == 4, "only 16-colour pictures are expected"
        height = double_height // 2
        colours = offset + header_size
        palette = [tuple(ico[colours + 4 * i + 2 - c] for c in range(3)) for i in range(16)]
        xor_stride = (width // 2 + 3) // 4 * 4
        and_stride = (width // 8 + 3) // 4 * 4
        xor_start = colours + 64
        and_start = xor_start + xor_stride * height
        rows = []
        for y in range(height):  # bottom row first in the file
            xor_row = ico[xor_start + y * xor_stride:]
            and_row = ico[and_start + y * and_stride:]
            row = []
            for x in range(width):
                index = (xor_row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15
                clear = (and_row[x // 8] >> (7 - x % 8)) & 1
                row.append(CLEAR if clear else index)
            rows.append(row)
        found[width] = (palette, rows[::-1])
    return found


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(palette, rows):
    """An indexed PNG, 8 bits per pixel, with the clear entry fully transparent."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    plte = b"".join(bytes(colour) for colour in palette) + b"\0\0\0"
    trns = b"\xff" * 16 + b"\0"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(rows, factor):
    return [[pixel for pixel in row for _ in range(factor)] for row in rows for _ in range(factor)]


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    found = pictures(ICO.read_bytes())
    for size, (source, factor) in SIZES.items():
        palette, rows = found[source]
        (folder / f"{size}x{size}.png").write_bytes(png(palette, scaled(rows, factor)))


if __name__ == "__main__":
    main()
