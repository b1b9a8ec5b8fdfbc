"""Boards (the table felt behind a match), the deck pile, the opponent's hand pictures."""
import math

from PIL import Image, ImageChops

from . import palette as P
from .canvas import Canvas, SANS_BOLD, SUIT_GLYPH, darken, lighten, rgba
from .cards import back

BOARD_STYLES = {
    # name: (centre, edge, rim top, rim bottom, pattern colour, pattern)
    # Each centre is dark enough for the white and cream labels drawn on it (4.5:1 or more).
    "default": (P.FELT, P.FELT_DARK, "#8a5530", P.WOOD_DARK, "#ffffff", "suits"),
    "forest": ("#3f7d3a", "#173a1b", "#7b5a36", "#3a2814", "#d9f2c4", "leaves"),
    "ocean": ("#276f99", "#0c2f57", "#e6d2a8", "#a48a5a", "#d6f1ff", "waves"),
    "royal": ("#7a2a8c", "#2d0c3a", "#f4c24f", "#9a6b1d", "#f4c24f", "diamonds"),
}


def _pattern(c, style, color, w, h):
    """A faint all-over pattern; kept to a few percent opacity so cards stay the focus."""
    if style == "suits":
        step = 120
        row = 0
        for y in range(60, h + step, step):
            for i, x in enumerate(range(60 if row % 2 == 0 else 120, w + step, step)):
                g = SUIT_GLYPH["dcsh"[(i + row) % 4]]
                c.text((x, y), g, 60, rgba(color, 14), SANS_BOLD, height=34)
            row += 1
    elif style == "leaves":
        step = 90
        for j, y in enumerate(range(40, h + step, step)):
            for i, x in enumerate(range(40 if j % 2 == 0 else 85, w + step, step)):
                a = math.radians(35 if (i + j) % 2 == 0 else -35)
                pts = []
                for k in range(13):
                    t = k / 12
                    r = 26 * math.sin(math.pi * t)
                    px, py = -34 + 68 * t, r * 0.45
                    pts.append((px, py))
                pts += [(px, -py) for px, py in reversed(pts)]
                pts = [(x + px * math.cos(a) - py * math.sin(a), y + px * math.sin(a) + py * math.cos(a))
                       for px, py in pts]
                c.polygon(pts, rgba(color, 20))
    elif style == "waves":
        for j, y in enumerate(range(30, h + 60, 54)):
            pts = [(x, y + 10 * math.sin((x / w) * 6 * math.pi + j)) for x in range(-10, w + 20, 12)]
            c.line(pts, 3, rgba(color, 26))
    elif style == "diamonds":
        step = 70
        for j, y in enumerate(range(0, h + step, step // 2)):
            for x in range(0 if j % 2 == 0 else step // 2, w + step, step):
                c.polygon([(x, y - 14), (x + 10, y), (x, y + 14), (x - 10, y)], rgba(color, 22))


def board(style="default", w=1080, h=1920):
    centre, edge, rim_top, rim_bottom, pat, kind = BOARD_STYLES[style]
    k = w / 1080.0
    c = Canvas(w, h, ss=1)
    c.img = c.radial(centre, edge, center=(w / 2, h * 0.48), radius=h * 0.62)
    _pattern(c, kind, pat, w, h)
    # Rail of the table around the screen edge, with a soft inner shadow on the cloth.
    rim = 26 * k
    m = c.shape_mask("rrect_ring", (0, 0, w, h), r=0, width=rim)
    c.paint_mask_image(m, c.linear(rim_top, rim_bottom))
    inner = c.shape_mask("rrect_ring", (rim - 2, rim - 2, w - rim + 2, h - rim + 2), r=40 * k,
                         width=26 * k)
    from PIL import ImageFilter
    c.paint_mask(inner.filter(ImageFilter.GaussianBlur(14 * k)), (0, 0, 0, 110))
    c.rrect_ring((rim, rim, w - rim, h - rim), 40 * k, 4 * k, rgba(lighten(rim_top, 0.3), 160))
    # Dashed oval where the trick is played.
    cx, cy, rx, ry = w / 2, h * 0.48, w * 0.36, h * 0.16
    for i in range(48):
        a0 = math.radians(i * 7.5)
        a1 = math.radians(i * 7.5 + 4.2)
        pts = [(cx + rx * math.cos(a0 + (a1 - a0) * t / 4), cy + ry * math.sin(a0 + (a1 - a0) * t / 4))
               for t in range(5)]
        c.line(pts, 5 * k, rgba("#ffffff", 38))
    return c.result()


def deck_pile():
    """The deck face down, several backs stacked with a small offset."""
    c = Canvas(280, 390, ss=2)
    b = back("default")
    m = c.shape_mask("rrect", (26, 40, 256, 372), r=18)
    c.shadow(m, offset=(0, 6), blur=8, color=(0, 0, 0, 110))
    for i in range(6):
        c.paste(b, (140, 215 - i * 4), size=(230, 322))
    return c.result()


def hand_fan(count):
    """The opponent's hand seen from the back: `count` cards fanned from one pivot."""
    c = Canvas(320, 240, ss=2)
    b = back("default")
    cw, ch = 104, 146
    pivot = (160, 300)
    dist = pivot[1] - 112
    spread = 11.0
    angles = [spread * (i - (count - 1) / 2) for i in range(count)]
    for a in angles:
        t = math.radians(a)
        x = pivot[0] + dist * math.sin(t)
        y = pivot[1] - dist * math.cos(t)
        # Shadow first, then the back, so each card drops a shadow on the one beneath.
        sh = Image.new("RGBA", (cw, ch), (0, 0, 0, 0))
        sc = Canvas(cw, ch, ss=1)
        sc.rrect((2, 2, cw - 2, ch - 2), 8, (0, 0, 0, 80))
        c.paste(sc.result(), (x + 2, y + 4), size=(cw, ch), rotate=-a)
        c.paste(b, (x, y), size=(cw, ch), rotate=-a)
    return c.result()
