#!/usr/bin/env python3
"""Draws the main window's compiled-in pictures (small PNGs) into this folder
and writes mainwindow.qrc. Run it again after changing a picture here."""
import math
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


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


def gradient(top, bottom, h):
    return lambda x, y: mix(top, bottom, y / max(h - 1, 1))


def disc(colour, w, mark=None):
    r = w / 2 - 1

    def pixel(x, y):
        dx, dy = x + 0.5 - w / 2, y + 0.5 - w / 2
        if dx * dx + dy * dy > r * r:
            return CLEAR
        if mark and mark(dx / r, dy / r):
            return (255, 255, 255, 255)
        return colour + (255,)
    return pixel


def triangle(direction, w, colour=(60, 60, 80)):
    def pixel(x, y):
        u, v = x - (w - 1) / 2, y - (w - 1) / 2
        if direction == "down":
            a, b = v, abs(u)
        elif direction == "up":
            a, b = -v, abs(u)
        elif direction == "right":
            a, b = u, abs(v)
        else:
            a, b = -u, abs(v)
        # a point of the triangle pointing in the direction
        return colour + (255,) if b <= (w / 2 - 1) * (0.5 - a / (w - 1)) + 0.5 and a <= w / 4 else CLEAR
    return pixel


def glyph(colour, w, shape):
    def pixel(x, y):
        u, v = (x + 0.5) / w, (y + 0.5) / w
        return colour + (255,) if shape(u, v) else CLEAR
    return pixel


names = []
names.append(png("qgm_btn_back.png", 4, 51, gradient((252, 252, 254), (215, 215, 229), 51)))
names.append(png("qz_hSection.png", 4, 20, gradient((250, 250, 252), (222, 222, 232), 20)))
names.append(png("separator.png", 1, 8, lambda x, y: (160, 160, 172, 255)))
names.append(png("central_splitter.png", 60, 6,
                 lambda x, y: (120, 120, 130, 255) if y in (2, 3) and x % 4 in (1, 2) else CLEAR))
for d in ("down", "up", "left", "right"):
    names.append(png("scroll_%s.png" % d, 7, 7, triangle(d, 7)))
names.append(png("mb_info.png", 32, 32, disc((40, 100, 200), 32, lambda u, v: abs(u) < 0.14 and (-0.2 < v < 0.6 or -0.55 < v < -0.35))))
names.append(png("mb_warn.png", 32, 32, disc((230, 160, 20), 32, lambda u, v: abs(u) < 0.14 and (-0.6 < v < 0.2 or 0.38 < v < 0.58))))
names.append(png("mb_quest.png", 32, 32, disc((60, 140, 80), 32, lambda u, v: (abs(u) < 0.14 and 0.38 < v < 0.58) or (abs(u) < 0.14 and -0.1 < v < 0.25) or (0.3 < math.hypot(u, v + 0.3) < 0.5 and v < -0.1))))
for name, colour in (("vormi_closetab.png", (110, 110, 120)), ("vormi_closetabdown.png", (40, 40, 60)),
                     ("vormi_closetabhover.png", (200, 40, 40))):
    names.append(png(name, 12, 12, glyph(colour, 12, lambda u, v: 0.15 < u < 0.85 and (abs(u - v) < 0.1 or abs(u + v - 1) < 0.1))))
names.append(png("strid.png", 8, 6, lambda x, y: (150, 150, 160, 255) if y in (2, 3) else (230, 230, 236, 255)))
names.append(png("sliderhandle.png", 9, 14, lambda x, y: (75, 75, 111, 255) if x in (0, 8) or y in (0, 13) else (200, 205, 225, 255)))

# Command pictures of the main window: a coloured tile with a white sign each.
commands = {
    "qz_maindeal.png": ((30, 120, 60), lambda u, v: abs(u - 0.5) < 0.08 and 0.2 < v < 0.8 or abs(v - 0.5) < 0.08 and 0.2 < u < 0.8),
    "qz_limits.png": ((200, 120, 20), lambda u, v: abs(v - 0.35) < 0.06 or abs(v - 0.65) < 0.06),
    "qz_closedeal.png": ((180, 40, 40), lambda u, v: 0.2 < u < 0.8 and (abs(u - v) < 0.08 or abs(u + v - 1) < 0.08)),
    "qzm-report.png": ((60, 80, 160), lambda u, v: 0.25 < u < 0.75 and any(abs(v - r) < 0.04 for r in (0.3, 0.45, 0.6, 0.75))),
    "language.png": ((40, 120, 170), lambda u, v: 0.3 < math.hypot(u - 0.5, v - 0.5) < 0.38 or abs(u - 0.5) < 0.04 and 0.15 < v < 0.85),
    "qrn_settings.png": ((110, 90, 150), lambda u, v: 0.18 < math.hypot(u - 0.5, v - 0.5) < 0.3),
    "exit.png": ((150, 50, 50), lambda u, v: abs(u - 0.5) < 0.06 and 0.15 < v < 0.5 or 0.28 < math.hypot(u - 0.5, v - 0.55) < 0.35 and v > 0.35),
    "prop.png": ((90, 100, 110), lambda u, v: 0.2 < u < 0.8 and any(abs(v - r) < 0.05 for r in (0.3, 0.5, 0.7))),
    "qf_about.png": ((40, 100, 200), lambda u, v: abs(u - 0.5) < 0.07 and (0.4 < v < 0.8 or 0.2 < v < 0.3)),
    "qrn_real_money_icon.png": ((30, 140, 90), lambda u, v: 0.2 < math.hypot(u - 0.5, v - 0.5) < 0.3 or abs(u - 0.5) < 0.04 and 0.15 < v < 0.85),
}
for name, (colour, sign) in commands.items():
    def tile(x, y, colour=colour, sign=sign):
        u, v = (x + 0.5) / 32, (y + 0.5) / 32
        if not (0.06 < u < 0.94 and 0.06 < v < 0.94):
            return CLEAR
        return (255, 255, 255, 255) if sign(u, v) else colour + (255,)
    names.append(png(name, 32, 32, tile))

# The picture tool button's frame parts: resting light, pressed darker.
for prefix, top, bottom, edge in (("qn_btn_", (255, 236, 200), (255, 199, 131), (75, 75, 111)),
                                  ("qn_btn_press_", (255, 199, 131), (240, 160, 80), (75, 75, 111))):
    fill = gradient(top, bottom, 51)
    names.append(png(prefix + "left_part.png", 10, 51, lambda x, y, f=fill, e=edge: e + (255,) if x == 0 or y in (0, 50) else f(x, y)))
    names.append(png(prefix + "central_part.png", 4, 51, lambda x, y, f=fill, e=edge: e + (255,) if y in (0, 50) else f(x, y)))
    names.append(png(prefix + "right_part.png", 10, 51, lambda x, y, f=fill, e=edge: e + (255,) if x == 9 or y in (0, 50) else f(x, y)))

    def dropdown(x, y, f=fill, e=edge):
        if x in (0, 24) or y in (0, 50):
            return e + (255,)
        if 20 <= y <= 24 and abs(x - 12) <= 24 - y:
            return (40, 40, 60, 255)
        return f(x, y)
    names.append(png(prefix + "dropdown_button.png", 25, 51, dropdown))
names.append(png("qn_dropdown_arrow.png", 8, 5, lambda x, y: (40, 40, 60, 255) if abs(x - 3.5) <= 4 - y else CLEAR))

# The About box's logo: a blue disc with a white rising line.
def biglogo(x, y):
    u, v = (x + 0.5) / 60 - 0.5, (y + 0.5) / 60 - 0.5
    if math.hypot(u, v) > 0.48:
        return CLEAR
    return (255, 255, 255, 255) if abs(u + v) < 0.06 and abs(u) < 0.3 else (30, 70, 160, 255)
names.append(png("biglogo.png", 60, 60, biglogo))

# The start window's small icon and its workspace entries' icon.
def logo(x, y):
    u, v = (x + 0.5) / 16 - 0.5, (y + 0.5) / 16 - 0.5
    if math.hypot(u, v) > 0.48:
        return CLEAR
    return (255, 255, 255, 255) if abs(u + v) < 0.09 and abs(u) < 0.3 else (30, 70, 160, 255)
names.append(png("logo.png", 16, 16, logo))

def vqd(x, y):
    if x < 2 or x > 13 or y < 1 or y > 14:
        return CLEAR
    if x in (2, 13) or y in (1, 14):
        return (60, 60, 80, 255)
    return (70, 120, 200, 255) if y in (4, 7, 10) and 4 <= x <= 11 else (255, 255, 255, 255)
names.append(png("vqd.png", 16, 16, vqd))

# The component page's drop indicators: a framed tile with an arrow towards
# the side a new frame takes, or a filled square for replacing.
def splitIndicator(direction):
    def pixel(x, y):
        if x in (0, 31) or y in (0, 31):
            return (60, 80, 140, 255)
        u, v = x - 15.5, y - 15.5
        if direction == "center":
            inside = abs(u) <= 7 and abs(v) <= 7
        else:
            a, b = {"left": (-u, v), "right": (u, v), "up": (-v, u), "down": (v, u)}[direction]
            inside = (a >= -9 and a <= 2 and abs(b) <= 3) or (a > 2 and a <= 10 and abs(b) <= 10 - a)
        return (40, 90, 200, 255) if inside else (235, 240, 250, 255)
    return pixel
for direction in ("left", "up", "right", "down", "center"):
    names.append(png("split_%s.png" % direction, 32, 32, splitIndicator(direction)))

# A listed component's picture when it gives none: a small window.
def zuv(x, y):
    if x < 1 or x > 14 or y < 2 or y > 13:
        return CLEAR
    if x in (1, 14) or y in (2, 13):
        return (60, 60, 80, 255)
    return (70, 120, 200, 255) if y <= 4 else (255, 255, 255, 255)
names.append(png("zuv.png", 16, 16, zuv))

# The hide button of the layout's panels: three 18-pixel states side by side
# (normal, hover, pressed), each a cross; the buttons take the first.
def close(x, y):
    state, u = divmod(x, 18)
    v = y
    back = [(0, 0, 0, 0), (220, 225, 235, 255), (190, 200, 220, 255)][state]
    if 4 <= u <= 13 and 4 <= v <= 13 and (u == v or u + v == 17 or abs(u - v) == 1 or abs(u + v - 17) == 1):
        return (70, 70, 90, 255)
    return back
names.append(png("close.png", 54, 18, close))

# The graph panel's slider background: a soft vertical gradient.
names.append(png("button.png", 100, 30, gradient((250, 250, 246), (214, 216, 208), 30)))


# The My-list marks of the indicator lists (gold: in the list) and the
# picture of template files.
def star(colour):
    def pixel(x, y):
        u, v = x + 0.5 - 7, y + 0.5 - 7
        angle = math.atan2(v, u) + math.pi / 2
        r = math.hypot(u, v)
        edge = 3 + 3.6 * abs(math.cos(2.5 * angle))
        return colour + (255,) if r <= edge else CLEAR
    return pixel


names.append(png("star.png", 14, 14, star((235, 175, 20))))
names.append(png("stargray.png", 14, 14, star((170, 170, 170))))
names.append(png("templates.png", 16, 16, lambda x, y: (90, 110, 160, 255) if x in (2, 13) or y in (1, 14) else ((250, 250, 246, 255) if 2 < x < 13 and 1 < y < 14 else CLEAR)))


# The chart tool strips: periods (a clock face with a mark per period), view
# types and the add-indicator button.
def period(marks):
    def pixel(x, y):
        u, v = x + 0.5 - 8, y + 0.5 - 8
        r = math.hypot(u, v)
        if r > 7:
            return CLEAR
        if r > 6:
            return (60, 80, 120, 255)
        for k in range(marks):
            a = 2 * math.pi * k / 8
            if abs(u * math.cos(a) + v * math.sin(a)) < 0.8 and (u * math.sin(a) - v * math.cos(a)) < 0 < r < 5:
                return (200, 60, 40, 255)
        return (250, 250, 246, 255)
    return pixel


for i, name in enumerate(["m1", "m5", "m10", "h1", "h3", "d", "mn", "y"]):
    names.append(png("tf_%s.png" % name, 16, 16, period(i + 1)))


def view(kind):
    def pixel(x, y):
        if kind == "line":
            return (40, 90, 170, 255) if abs(y - (13 - 0.7 * x)) < 1 else CLEAR
        if kind == "points":
            return (40, 90, 170, 255) if x % 4 == 1 and abs(y - (13 - 0.7 * x)) < 1.5 else CLEAR
        body = 5 <= x <= 10 and 4 <= y <= 11
        wick = x in (7, 8) and 1 <= y <= 14
        if kind == "candle":
            return (40, 140, 70, 255) if body else ((30, 30, 30, 255) if wick else CLEAR)
        if kind == "shadow":
            return (150, 150, 150, 255) if body else ((30, 30, 30, 255) if wick else CLEAR)
        return (30, 30, 30, 255) if (x == 7 and 1 <= y <= 14) or (y == 4 and 3 <= x < 7) or (y == 11 and 7 < x <= 11) else CLEAR
    return pixel


for name, kind in [("vLineView", "line"), ("vCandle", "candle"), ("vBar", "bar"), ("vShadow", "shadow"), ("vPointView", "points")]:
    names.append(png(name + ".png", 16, 16, view(kind)))
names.append(png("add_ind.png", 16, 16, lambda x, y: (40, 140, 70, 255) if (6 <= x <= 9 and 2 <= y <= 13) or (6 <= y <= 9 and 2 <= x <= 13) else CLEAR))


# The sheet layout's panels and lists: the drawing-tool panel's arrow, the
# history panel's two buttons, the alerts list's three states and the help
# box's open and close signs.
def arrow(x, y):
    u, v = x - 3, y - 2
    if u < 0 or v < 0:
        return CLEAR
    head = v <= 9 and u <= v * 0.7
    tail = 8 <= v <= 13 and abs(u - (v - 8) * 0.6 - 3) <= 1.2
    if not (head or tail):
        return CLEAR
    edge = u == 0 or (head and u + 1 > v * 0.7) or (head and v == 9) or tail and abs(u - (v - 8) * 0.6 - 3) > 0.6
    return (20, 20, 30, 255) if edge else (255, 255, 255, 255)
names.append(png("sCursor.png", 16, 16, arrow))


def history(bars):
    def pixel(x, y):
        if x in (1, 14) and 1 <= y <= 14 or y in (1, 14) and 1 <= x <= 14:
            return (60, 80, 120, 255)
        if 2 <= x <= 13 and 2 <= y <= 13:
            for i, top in enumerate(bars):
                if 3 + 3 * i <= x <= 4 + 3 * i and y >= top:
                    return (40, 120, 200, 255)
            return (250, 250, 246, 255)
        return CLEAR
    return pixel


names.append(png("histSelect.png", 16, 16, history([9, 6, 10, 4])))
names.append(png("histComp.png", 16, 16, history([4, 4, 4, 4])))


def bell(colour):
    def pixel(x, y):
        u, v = x + 0.5 - 8, y + 0.5 - 8
        body = -5 <= v <= 3 and abs(u) <= 2.5 + (v + 5) * 0.4
        rim = 3 < v <= 4.5 and abs(u) <= 6.5
        clapper = math.hypot(u, v - 6) <= 1.6
        return colour + (255,) if body or rim or clapper else CLEAR
    return pixel


names.append(png("defferedAlert.png", 16, 16, bell((150, 150, 150))))
names.append(png("hitAlert.png", 16, 16, bell((210, 50, 40))))
names.append(png("waitAlert.png", 16, 16, bell((230, 170, 20))))


def helpSign(plus):
    def pixel(x, y):
        if x in (0, 10) or y in (0, 10):
            return (110, 110, 130, 255)
        if y == 5 and 2 <= x <= 8 or plus and x == 5 and 2 <= y <= 8:
            return (40, 40, 60, 255)
        return (255, 255, 255, 255)
    return pixel


names.append(png("helpplus.png", 11, 11, helpSign(True)))
names.append(png("helpminus.png", 11, 11, helpSign(False)))

with open("mainwindow.qrc", "w") as f:
    f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/">\n')
    for name in sorted(names):
        f.write('    <file>%s</file>\n' % name)
    f.write("</qresource>\n</RCC>\n")
