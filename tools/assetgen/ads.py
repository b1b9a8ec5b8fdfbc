"""The game's own advertisements: two full-screen pictures and a banner strip.

They carry no words besides the wordmark, so a player sees the same ad in either language.
"""
from . import palette as P
from .canvas import SERIF_BOLD, Canvas
from .cards import back, face


def _wordmark(c, cx, cy, size):
    c.text((cx, cy + 4), "TARQUELL", size, P.GOLD, SERIF_BOLD, height=size * 0.77,
           stroke=P.WOOD_DARK, stroke_width=max(2, size // 16))
    c.text((cx, cy), "TARQUELL", size, P.GOLD_LIGHT, SERIF_BOLD, height=size * 0.77)


def interstitial(variant):
    w, h = 1080, 1920
    c = Canvas(w, h, ss=1)
    top, bottom = ((P.PURPLE_DARK, P.PURPLE) if variant == 1 else (P.FELT_DARK, P.FELT_LIGHT))
    c.over(c.linear(top, bottom))
    c.over(c.radial((255, 255, 255, 60), (255, 255, 255, 0), center=(w / 2, h * 0.42), radius=700))
    if variant == 1:
        # A winning hand fanned out: the three cards that score most.
        for cid, x, rot in (("d3", 380, 14), ("hA", 540, 0), ("sA", 700, -14)):
            c.paste(face(cid), (x, 820), size=(300, 420), rotate=rot)
    else:
        # A shop shelf of card backs.
        for name, x, rot in (("classic", 330, 10), ("royal", 540, 0), ("neon", 750, -10)):
            c.paste(back(name), (x, 820), size=(280, 392), rotate=rot)
    _wordmark(c, w / 2, 300, 150)
    c.rrect((240, 1420, 840, 1580), 80, P.GOLD)
    c.rrect((252, 1432, 828, 1568), 70, P.GOLD_LIGHT)
    # A play mark instead of a word, so the ad needs no translation.
    c.polygon([(505, 1455), (505, 1545), (585, 1500)], P.PURPLE_DARK)
    return c.result()


def banner():
    w, h = 1080, 168
    c = Canvas(w, h, ss=2)
    c.rrect((0, 0, w, h), 0, gradient=c.linear(P.WOOD, P.WOOD_DARK))
    c.rrect((6, 6, w - 6, h - 6), 18, gradient=c.linear(P.FELT_LIGHT, P.FELT))
    for cid, x, rot in (("hA", 90, 10), ("s3", 150, -8)):
        c.paste(face(cid), (x, h / 2), size=(86, 120), rotate=rot)
    _wordmark(c, w / 2, h / 2, 92)
    c.circle(w - 100, h / 2, 50, P.GOLD)
    c.polygon([(w - 118, h / 2 - 26), (w - 118, h / 2 + 26), (w - 76, h / 2)], P.WOOD_DARK)
    return c.result()
