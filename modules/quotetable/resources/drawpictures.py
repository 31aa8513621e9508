#!/usr/bin/env python3
"""Draws the quote table's compiled-in pictures into this folder and writes
quotetable.qrc. Run it again after changing a picture here."""
import struct
import zlib


def png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(data)
    return name


CLEAR = (0, 0, 0, 0)


def arrow_up(x, y):
    # a triangle pointing up, 9 x 9
    half = y // 2
    return (0, 160, 0, 255) if abs(x - 4) <= half and y >= 1 else CLEAR


def arrow_down(x, y):
    half = (8 - y) // 2
    return (200, 0, 0, 255) if abs(x - 4) <= half and y <= 7 else CLEAR


def logo(x, y):
    if x in (0, 15) or y in (0, 15) or y == 5 or x == 6:
        return (40, 70, 120, 255)
    return (250, 250, 250, 255)


def prop(x, y):
    inside = 2 <= x <= 13 and 2 <= y <= 13
    if not inside:
        return CLEAR
    if y in (5, 8, 11) and 4 <= x <= 11:
        return (40, 40, 40, 255)
    return (230, 230, 200, 255)


def back(x, y):
    v = 236 - y
    return (v, v, v + 4 if v < 251 else 255, 255)


files = [
    png("tb_arrow_up.png", 9, 9, arrow_up),
    png("tb_arrow_down.png", 9, 9, arrow_down),
    png("tablelogo.png", 16, 16, logo),
    png("prop.png", 16, 16, prop),
    png("btn_back.png", 8, 24, back),
]
with open("quotetable.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in files:
        f.write("    <file>%s</file>\n" % name)
    f.write("</qresource>\n</RCC>\n")
