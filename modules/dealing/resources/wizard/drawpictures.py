#!/usr/bin/env python3
"""Draws the compiled-in pictures of the order wizard (the header band and
its pictures, the pair pictures, the amount slider) into this folder and
writes wizard.qrc. Run it again after changing a picture here."""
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


def framed(inner):
    def pixel(x, y, w=75, h=90):
        if x in (0, w - 1) or y in (0, h - 1):
            return (96, 112, 140, 255)
        return inner(x, y)
    return pixel


names = []
# The header band: a soft blue to white gradient.
names.append(png("ids_wizard_fill_backgr.png", 535, 125,
                 lambda x, y: mix((206, 222, 244), (255, 255, 255), y / 124.0)))
# The default header picture and the last page's one.
names.append(png("ids_wizard_ch.png", 75, 90,
                 framed(lambda x, y: mix((230, 236, 248), (150, 176, 220), y / 89.0))))
names.append(png("ids_wizard_deal.png", 75, 90,
                 framed(lambda x, y: (60, 150, 70, 255) if abs(x - 37) + abs(y - 45) < 28 else (240, 244, 250, 255))))

# Two flags side by side for each pair.
colours = {"aud": (0, 90, 160), "cad": (210, 30, 40), "chf": (220, 0, 0), "eur": (0, 60, 160),
           "gbp": (30, 40, 120), "jpy": (250, 250, 250), "nzd": (20, 40, 110), "usd": (170, 30, 50)}
for pair in ["aud_usd", "cad_jpy", "chf_jpy", "eur_chf", "eur_jpy", "eur_usd", "gbp_usd", "nzd_usd",
             "usd_cad", "usd_chf", "usd_jpy"]:
    first, second = pair.split("_")
    names.append(png(pair + ".png", 75, 90, framed(
        lambda x, y, a=colours[first], b=colours[second]: (a if x < 37 else b) + (255,))))

# Bars by size: small, medium, big.
def bars(colour, count):
    def pixel(x, y):
        for i in range(count):
            left = 12 + i * 18
            top = 70 - i * 20
            if left <= x < left + 14 and top <= y < 80:
                return colour + (255,)
        return (244, 246, 250, 255)
    return framed(pixel)


for size, count in (("small", 1), ("medium", 2), ("big", 3)):
    names.append(png("deal_size_%s.png" % size, 75, 90, bars((40, 90, 170), count)))
    names.append(png("profit_%s.png" % size, 75, 90, bars((40, 150, 60), count)))
    names.append(png("loss_%s.png" % size, 75, 90, bars((190, 40, 40), count)))

# The slider: its track, the handle and the line under the track.
names.append(png("ids_wizard_slider1.png", 64, 16,
                 lambda x, y: mix((180, 196, 222), (236, 240, 248), abs(y - 8) / 8.0)))
names.append(png("ids_wizard_slider2.png", 10, 24,
                 lambda x, y: (40, 70, 130, 255) if x in (0, 9) or y in (0, 23) else (90, 130, 200, 255)))
names.append(png("ids_wizard_slider3.png", 64, 4, lambda x, y: (120, 140, 170, 255)))

with open("wizard.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for n in names:
        f.write("  <file>%s</file>\n" % n)
    f.write("</qresource>\n</RCC>\n")
