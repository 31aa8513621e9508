#!/usr/bin/env python3
"""Draws the compiled-in pictures of the statement window's buttons (print,
save, spreadsheet) into this folder and writes report.qrc. Run it again after
changing a picture here."""
import struct
import zlib

SIZE = 32


def png(name, pixel):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(data)
    return name


CLEAR = (0, 0, 0, 0)
INK = (50, 60, 80, 255)


def inside(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def edge(x, y, left, top, right, bottom):
    return inside(x, y, left, top, right, bottom) and (x in (left, right) or y in (top, bottom))


def printer(x, y):
    if edge(x, y, 9, 3, 22, 12) or edge(x, y, 3, 12, 28, 23) or edge(x, y, 8, 19, 23, 29):
        return INK
    if inside(x, y, 9, 3, 22, 12) or inside(x, y, 8, 19, 23, 29):
        return (255, 255, 255, 255)
    if inside(x, y, 3, 12, 28, 23):
        return (150, 160, 180, 255)
    return CLEAR


def disk(x, y):
    if edge(x, y, 4, 4, 27, 27):
        return INK
    if inside(x, y, 9, 5, 22, 12):
        return (235, 235, 235, 255)
    if inside(x, y, 8, 17, 23, 26):
        return (255, 255, 255, 255)
    if inside(x, y, 4, 4, 27, 27):
        return (60, 100, 170, 255)
    return CLEAR


def sheet(x, y):
    if edge(x, y, 4, 4, 27, 27):
        return (20, 100, 40, 255)
    if inside(x, y, 4, 4, 27, 27):
        if (x - 4) % 6 == 0 or (y - 4) % 5 == 0:
            return (20, 120, 50, 255)
        return (235, 250, 235, 255)
    return CLEAR


names = [png("print.png", printer), png("save.png", disk), png("excel.png", sheet)]
with open("report.qrc", "w") as qrc:
    qrc.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in names:
        qrc.write("  <file>%s</file>\n" % name)
    qrc.write("</qresource>\n</RCC>\n")
