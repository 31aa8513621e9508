#!/usr/bin/env python3
"""Draws the kit's compiled-in pictures (tool-button parts and the dealing
windows' built-in skin) into this folder and writes kitgui.qrc. Run it again
after changing a picture here."""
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


def gradient(top, bottom, h):
    return lambda x, y: mix(top, bottom, y / max(h - 1, 1))


def framed(fill, edge, w, h):
    def pixel(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return edge + (255,)
        return fill + (255,)
    return pixel


names = []
# Tool-button parts, stretched into their rectangles.
plain = ((250, 250, 252), (214, 218, 232))
press = ((196, 204, 228), (232, 236, 246))
for prefix, (top, bottom) in (("qn_btn_", plain), ("qn_btn_press_", press)):
    for part, w in (("left_part", 10), ("central_part", 8), ("right_part", 10), ("dropdown_button", 25)):
        names.append(png(prefix + part + ".png", w, 22, gradient(top, bottom, 22)))
names.append(png("qn_dropdown_arrow.png", 8, 4,
                 lambda x, y: (0, 0, 0, 255) if y <= x <= 7 - y else (0, 0, 0, 0)))

# The dealing windows' built-in skin: one distinct colour per picture so a
# test can tell which picture is where.
icons = [
    ("experienced_icon.png", (40, 140, 60)), ("qf_limit.png", (200, 150, 30)),
    ("close_deal.png", (190, 40, 40)), ("qf_report.png", (60, 90, 180)),
    ("settings.png", (110, 110, 120)), ("op_button.png", (30, 160, 160)),
    ("connect.png", (20, 180, 20)), ("no_connect.png", (180, 20, 20)),
    ("ml_connect.png", (220, 200, 20)),
]
for name, colour in icons:
    names.append(png(name, 16, 16, framed(colour, (40, 40, 40), 16, 16)))
for i in range(1, 6):
    names.append(png("w%d.png" % i, 120, 240, gradient((230, 236, 250), (60 + 30 * i, 90, 170), 240)))
names.append(png("btn_back.png", 4, 24, gradient((246, 246, 246), (220, 222, 232), 24)))
menus = [
    ("ids_wizard_icon.png", (50, 150, 70)), ("qf_limit1.png", (210, 160, 40)),
    ("qf_deal1.png", (200, 50, 50)), ("qf_report1.png", (70, 100, 190)),
    ("qf_settings1.png", (120, 120, 130)),
]
for name, colour in menus:
    names.append(png(name, 16, 16, framed(colour, (255, 255, 255), 16, 16)))

with open("kitgui.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in sorted(names):
        f.write("    <file>%s</file>\n" % name)
    f.write("</qresource>\n</RCC>\n")
