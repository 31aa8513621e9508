#!/usr/bin/env python3
"""Draws the core's compiled-in pictures (the configurations dialog's icons
and the levels table's delete mark) into this folder and writes
corepictures.qrc. Run it again after changing a picture here."""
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


def sheet(fill, edge, fold):
    """A page with a folded corner: a configuration file."""
    def pixel(x, y):
        if x < 2 or x > 13 or y < 1 or y > 14:
            return CLEAR
        if x - 9 > y - 1:
            return CLEAR
        if x == 2 or x == 13 or y == 1 or y == 14 or x - 9 == y - 1:
            return edge
        if 4 <= x <= 11 and y in (5, 8, 11):
            return fold
        return fill
    return pixel


def block(fill, edge):
    """A brick with two pins: a module library."""
    def pixel(x, y):
        if (x in (4, 5, 10, 11)) and 2 <= y <= 4:
            return edge
        if 1 <= x <= 14 and 5 <= y <= 13:
            if x in (1, 14) or y in (5, 13):
                return edge
            return fill
        return CLEAR
    return pixel


def gear(x, y):
    dx, dy = x - 7.5, y - 7.5
    r = (dx * dx + dy * dy) ** 0.5
    if r < 2.2:
        return CLEAR
    if r < 5.2:
        return (90, 90, 110, 255)
    if r < 7.4 and (abs(dx) < 1.6 or abs(dy) < 1.6 or abs(abs(dx) - abs(dy)) < 1.6):
        return (90, 90, 110, 255)
    return CLEAR


def cross(x, y):
    if 2 <= x <= 13 and 2 <= y <= 13 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1):
        return (200, 0, 0, 255)
    return CLEAR


names = [
    png("config.png", 16, 16, gear),
    png("SysConfig.png", 16, 16, sheet((230, 230, 240, 255), (60, 60, 90, 255), (120, 120, 160, 255))),
    png("UserConfig.png", 16, 16, sheet((255, 245, 200, 255), (140, 90, 0, 255), (200, 140, 40, 255))),
    png("SysModule.png", 16, 16, block((120, 150, 220, 255), (30, 50, 120, 255))),
    png("UserModule.png", 16, 16, block((130, 210, 130, 255), (20, 110, 20, 255))),
    png("sDelete.png", 16, 16, cross),
]

with open("corepictures.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in names:
        f.write('    <file alias="%s">%s</file>\n' % (name, name))
    f.write("</qresource>\n</RCC>\n")
