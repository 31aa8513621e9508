#!/usr/bin/env python3
"""Draws the compiled-in pictures of the deal dialogs' widgets (the deal
button, the help and real-money icons, the limit editor's arrows) into this
folder and writes dealbase.qrc. Run it again after changing a picture here."""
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


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


def deal_button(w, h):
    def pixel(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return (60, 80, 130, 255)
        return mix((236, 242, 252), (170, 190, 225), y / (h - 1))
    return pixel


def disc(size, fill, mark):
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        if mark(x, y):
            return (255, 255, 255, 255)
        return fill + (255,)
    return pixel


def question(x, y):
    # A question mark on a 30 x 30 grid.
    if 10 <= x <= 19 and 6 <= y <= 8:
        return True
    if 18 <= x <= 20 and 8 <= y <= 14:
        return True
    if 14 <= x <= 19 and 14 <= y <= 16:
        return True
    if 14 <= x <= 16 and 16 <= y <= 19:
        return True
    return 14 <= x <= 16 and 22 <= y <= 24


def dollar(x, y):
    if 14 <= x <= 15 and 4 <= y <= 25:
        return True
    if 9 <= x <= 20 and y in (7, 8, 14, 15, 21, 22):
        return True
    if 9 <= x <= 10 and 8 <= y <= 14:
        return True
    return 19 <= x <= 20 and 15 <= y <= 21


def arrow(w, h, up):
    def pixel(x, y):
        row = y if up else h - 1 - y
        half = (w - 1) / 2.0
        if 2 <= row <= h - 3 and abs(x - half) <= (row - 2) * 0.9:
            return (40, 40, 40, 255)
        return (0, 0, 0, 0)
    return pixel


files = [
    png("dealButton.png", 120, 60, deal_button(120, 60)),
    png("mb_quest.png", 30, 30, disc(30, (40, 110, 200), question)),
    png("qrn_real_money_icon.png", 30, 30, disc(30, (30, 150, 70), dollar)),
    png("arrow_up.png", 11, 8, arrow(11, 8, True)),
    png("arrow_down.png", 11, 8, arrow(11, 8, False)),
]
with open("dealbase.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in files:
        f.write("  <file>%s</file>\n" % name)
    f.write("</qresource>\n</RCC>\n")
