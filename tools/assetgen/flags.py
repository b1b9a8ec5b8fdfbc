"""Stylised flags of the configured countries, 120x80 with rounded corners.

Simplified on purpose (no fine emblems): at list-row size they only need to be recognised.
"""
import math

from PIL import ImageChops

from .canvas import Canvas, rgba, star_points

W, H = 120, 80


def _bands(c, colors, vertical=False, weights=None):
    weights = weights or [1] * len(colors)
    total = float(sum(weights))
    pos = 0.0
    for col, wt in zip(colors, weights):
        a, b = pos / total, (pos + wt) / total
        if vertical:
            c.polygon([(W * a, 0), (W * b + 0.5, 0), (W * b + 0.5, H), (W * a, H)], col)
        else:
            c.polygon([(0, H * a), (W, H * a), (W, H * b + 0.5), (0, H * b + 0.5)], col)
        pos += wt


def _band_poly(p0, p1, width):
    (x0, y0), (x1, y1) = p0, p1
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    return [(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)]


def ke(c):
    _bands(c, ["#000000", "#ffffff", "#bb0000", "#ffffff", "#006600"], weights=[6, 1, 6, 1, 6])
    c.ellipse((48, 14, 72, 66), "#ffffff")
    c.ellipse((51, 17, 69, 63), "#bb0000")
    c.ellipse((55, 26, 65, 54), "#000000")
    c.line([(60, 8), (60, 72)], 2, "#ffffff")


def tz(c):
    c.polygon([(0, 0), (W, 0), (0, H)], "#1eb53a")
    c.polygon([(W, 0), (W, H), (0, H)], "#00a3dd")
    c.polygon(_band_poly((0, H), (W, 0), 30), "#fcd116")
    c.polygon(_band_poly((0, H), (W, 0), 20), "#000000")


def ug(c):
    _bands(c, ["#000000", "#fcdc04", "#d90000"] * 2)
    c.circle(60, 40, 17, "#ffffff")
    c.circle(60, 40, 9, "#7a7a7a")
    c.circle(63, 36, 3, "#d90000")


def rw(c):
    _bands(c, ["#00a1de", "#fad201", "#20603d"], weights=[2, 1, 1])
    cx, cy = 96, 18
    c.polygon(star_points(cx, cy, 12, 7, n=12), "#e5be01")
    c.circle(cx, cy, 6.5, "#00a1de")
    c.circle(cx, cy, 5, "#e5be01")


def bi(c):
    c.polygon([(0, 0), (W, 0), (W / 2, H / 2)], "#ce1126")
    c.polygon([(0, H), (W, H), (W / 2, H / 2)], "#ce1126")
    c.polygon([(0, 0), (0, H), (W / 2, H / 2)], "#1eb53a")
    c.polygon([(W, 0), (W, H), (W / 2, H / 2)], "#1eb53a")
    c.polygon(_band_poly((0, 0), (W, H), 12), "#ffffff")
    c.polygon(_band_poly((0, H), (W, 0), 12), "#ffffff")
    c.circle(60, 40, 20, "#ffffff")
    for a in (-90, 30, 150):
        x, y = 60 + 9 * math.cos(math.radians(a)), 40 + 9 * math.sin(math.radians(a))
        c.polygon(star_points(x, y, 6, 3.4, n=6), "#ce1126")
        c.polygon(star_points(x, y, 4.2, 2.8, n=6), "#1eb53a")


def cd(c):
    c.polygon([(0, 0), (W, 0), (W, H), (0, H)], "#007fff")
    c.polygon(_band_poly((-4, H + 4), (W + 4, -4), 28), "#f7d618")
    c.polygon(_band_poly((-4, H + 4), (W + 4, -4), 20), "#ce1021")
    c.polygon(star_points(24, 20, 14, 5.6), "#f7d618")


def et(c):
    _bands(c, ["#078930", "#fcdd09", "#da121a"])
    c.circle(60, 40, 18, "#0f47af")
    c.polygon(star_points(60, 41, 13, 5), "#fcdd09")
    c.polygon(star_points(60, 41, 9, 3.5), "#0f47af")


def so(c):
    c.polygon([(0, 0), (W, 0), (W, H), (0, H)], "#4189dd")
    c.polygon(star_points(60, 42, 22, 8.8), "#ffffff")


def za(c):
    _bands(c, ["#e03c31", "#001489"])
    # The green "Y" with white edging, and the black triangle with a gold edge.
    c.polygon([(0, 0), (20, 0), (62, 30), (W, 30), (W, 50), (62, 50), (20, H), (0, H)], "#ffffff")
    c.polygon([(0, 0), (12, 0), (58, 33), (W, 33), (W, 47), (58, 47), (12, H), (0, H)], "#007749")
    c.polygon([(0, 10), (40, 40), (0, 70)], "#ffb81c")
    c.polygon([(0, 16), (32, 40), (0, 64)], "#000000")


def ng(c):
    _bands(c, ["#008751", "#ffffff", "#008751"], vertical=True)


def gb(c):
    c.polygon([(0, 0), (W, 0), (W, H), (0, H)], "#012169")
    c.polygon(_band_poly((0, 0), (W, H), 16), "#ffffff")
    c.polygon(_band_poly((0, H), (W, 0), 16), "#ffffff")
    c.polygon(_band_poly((0, 0), (W, H), 5.5), "#c8102e")
    c.polygon(_band_poly((0, H), (W, 0), 5.5), "#c8102e")
    c.polygon([(0, 28), (W, 28), (W, 52), (0, 52)], "#ffffff")
    c.polygon([(48, 0), (72, 0), (72, H), (48, H)], "#ffffff")
    c.polygon([(0, 33), (W, 33), (W, 47), (0, 47)], "#c8102e")
    c.polygon([(53, 0), (67, 0), (67, H), (53, H)], "#c8102e")


def us(c):
    _bands(c, ["#b22234", "#ffffff"] * 6 + ["#b22234"])
    c.polygon([(0, 0), (52, 0), (52, H * 7 / 13), (0, H * 7 / 13)], "#3c3b6e")
    for row in range(5):
        for col in range(6 if row % 2 == 0 else 5):
            x = 5 + col * 8.4 + (4.2 if row % 2 else 0)
            y = 5 + row * 8.4
            c.polygon(star_points(x, y, 2.8, 1.2), "#ffffff")


def in_(c):
    _bands(c, ["#ff9933", "#ffffff", "#138808"])
    c.ring((48, 28, 72, 52), 2, "#000080")
    for i in range(24):
        a = math.radians(i * 15)
        c.line([(60, 40), (60 + 11 * math.cos(a), 40 + 11 * math.sin(a))], 0.8, "#000080")
    c.circle(60, 40, 2.5, "#000080")


FLAGS = {"ke": ke, "tz": tz, "ug": ug, "rw": rw, "bi": bi, "cd": cd, "et": et, "so": so,
         "za": za, "ng": ng, "gb": gb, "us": us, "in": in_}

NAMES = {"ke": "Kenya", "tz": "Tanzania", "ug": "Uganda", "rw": "Rwanda", "bi": "Burundi",
         "cd": "DR Congo", "et": "Ethiopia", "so": "Somalia", "za": "South Africa",
         "ng": "Nigeria", "gb": "United Kingdom", "us": "United States", "in": "India"}


def flag(code):
    c = Canvas(W, H, ss=4)
    FLAGS[code](c)
    # Rounded corners and a faint edge, so white parts of a flag still show their outline.
    clip = c.shape_mask("rrect", (0, 0, W, H), r=8)
    a = ImageChops.multiply(c.img.getchannel("A"), clip)
    c.img.putalpha(a)
    c.rrect_ring((0, 0, W, H), 8, 1.5, rgba("#000000", 60))
    return c.result()
