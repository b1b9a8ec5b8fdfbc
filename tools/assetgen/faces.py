"""Avatars (round animal faces and the default silhouette) and the shop's emoji."""
import math

from . import palette as P
from .canvas import Canvas, darken, lighten, rgba

S = 256  # avatar size; every coordinate below is in a 256 box


def _eyes(c, cx, cy, dx, r, iris=P.INK, look=(0, 0)):
    for sx in (-1, 1):
        x = cx + sx * dx
        c.circle(x, cy, r, "#ffffff")
        c.circle(x + look[0], cy + look[1], r * 0.62, iris)
        c.circle(x + look[0] - r * 0.22, cy + look[1] - r * 0.25, r * 0.22, "#ffffff")


def _smile(c, cx, cy, w, color=P.INK, width=5):
    c.arc((cx - w / 2, cy - w / 2.6, cx + w / 2, cy + w / 2.6), 20, 160, width, color)


def _cheeks(c, cx, cy, dx, color="#ff8a9a"):
    for sx in (-1, 1):
        c.ellipse((cx + sx * dx - 14, cy - 8, cx + sx * dx + 14, cy + 8), rgba(color, 120))


def _backdrop(c, top, bottom):
    c.circle(128, 128, 128, gradient=c.linear(top, bottom))
    c.ring((0, 0, 256, 256), 5, rgba("#ffffff", 90))


def default_picture():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#c9d6e3", "#8fa3b8")
    m = c.shape_mask("ellipse", (0, 0, 256, 256))
    sil = Canvas(S, S, ss=4)
    sil.circle(128, 104, 50, "#f4f7fa")
    sil.ellipse((44, 166, 212, 330), "#f4f7fa")
    from PIL import ImageChops
    layer = sil.img
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), m))
    c.over(layer)
    return c.result()


def _round_head(c, color, cy=140, r=80):
    c.circle(128, cy + 4, r, rgba(darken(color, 0.5), 80))
    c.circle(128, cy, r, gradient=c.linear(lighten(color, 0.15), darken(color, 0.08)))


def lion():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#ffe2a8", "#f6b85a")
    for i in range(14):
        a = math.radians(i * 360 / 14)
        c.circle(128 + 86 * math.cos(a), 136 + 86 * math.sin(a), 30, "#c8641d")
    c.circle(128, 136, 92, "#d8772a")
    for sx in (-1, 1):
        c.circle(128 + sx * 56, 78, 20, "#e8a33c")
        c.circle(128 + sx * 56, 78, 10, "#c8641d")
    _round_head(c, "#f2b44a", 140, 70)
    c.ellipse((92, 150, 164, 200), "#ffe6b5")
    _eyes(c, 128, 124, 28, 13)
    c.polygon([(116, 152), (140, 152), (128, 166)], "#6b3a22")
    _smile(c, 128, 174, 34, "#6b3a22", 4)
    return c.result()


def cat():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#d8ecff", "#9cc5ef")
    for sx in (-1, 1):
        c.polygon([(128 + sx * 84, 36), (128 + sx * 30, 84), (128 + sx * 84, 112)], "#8a8f99")
        c.polygon([(128 + sx * 76, 54), (128 + sx * 42, 86), (128 + sx * 76, 100)], "#f6b8c4")
    _round_head(c, "#9aa0aa", 146, 82)
    c.ellipse((90, 150, 166, 204), "#eef0f3")
    _eyes(c, 128, 130, 32, 15, iris="#2f8a4a")
    c.polygon([(118, 160), (138, 160), (128, 170)], "#f28ba0")
    _smile(c, 118, 176, 20, P.INK, 3)
    _smile(c, 138, 176, 20, P.INK, 3)
    for sx in (-1, 1):
        for dy in (-6, 6):
            c.line([(128 + sx * 40, 168 + dy), (128 + sx * 84, 164 + dy * 2)], 2.5, rgba(P.INK, 150))
    return c.result()


def bear():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#d9f2d0", "#9fd38f")
    for sx in (-1, 1):
        c.circle(128 + sx * 62, 74, 30, "#8a5a34")
        c.circle(128 + sx * 62, 74, 16, "#c48b5a")
    _round_head(c, "#9a6a40", 146, 84)
    c.ellipse((92, 150, 164, 206), "#dcb58a")
    _eyes(c, 128, 128, 32, 12)
    c.ellipse((114, 152, 142, 170), "#3a2414")
    _smile(c, 128, 182, 30, "#3a2414", 4)
    _cheeks(c, 128, 160, 56)
    return c.result()


def fox():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#fff0d6", "#ffc98a")
    for sx in (-1, 1):
        c.polygon([(128 + sx * 92, 30), (128 + sx * 30, 86), (128 + sx * 86, 118)], "#e0661f")
        c.polygon([(128 + sx * 84, 50), (128 + sx * 44, 88), (128 + sx * 80, 106)], "#3a2414")
    head = [(40, 120), (128, 76), (216, 120), (196, 180), (128, 226), (60, 180)]
    c.polygon([(x, y + 4) for x, y in head], rgba("#7a2e08", 80))
    c.polygon(head, gradient=c.linear("#f58a3a", "#d9561a"))
    c.polygon([(56, 168), (128, 226), (200, 168), (128, 150)], "#fff4e6")
    _eyes(c, 128, 136, 34, 13, iris="#4a2a12")
    c.circle(128, 196, 10, P.INK)
    return c.result()


def robot():
    """The practice opponent: a friendly robot, so it reads as the computer at a glance."""
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#e1e4ff", "#a3a9f2")
    c.line([(128, 62), (128, 34)], 6, "#6b7280")
    c.circle(128, 30, 12, P.RED)
    c.rrect((50, 62, 206, 206), 40, "#5c6275")
    c.rrect((50, 58, 206, 200), 40, gradient=c.linear("#dfe4ea", "#aab4c0"))
    for sx in (-1, 1):
        c.rrect((128 + sx * 78 - 10, 110, 128 + sx * 78 + 10, 152), 6, "#8a95a3")
    c.rrect((72, 90, 184, 150), 24, "#26323d")
    for sx in (-1, 1):
        c.circle(128 + sx * 28, 120, 14, "#4ff0e0")
        c.circle(128 + sx * 28 - 4, 116, 4, "#ffffff")
    c.rrect((92, 166, 164, 182), 8, "#26323d")
    for i in range(4):
        c.rrect((98 + i * 17, 170, 108 + i * 17, 178), 2, "#4ff0e0")
    return c.result()


def panda():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#e9f7e0", "#b5e0a0")
    for sx in (-1, 1):
        c.circle(128 + sx * 64, 72, 28, "#26323d")
    _round_head(c, "#f7f7f7", 146, 84)
    for sx in (-1, 1):
        c.ellipse((128 + sx * 34 - 22, 112, 128 + sx * 34 + 22, 152), "#26323d")
        c.circle(128 + sx * 34, 130, 10, "#ffffff")
        c.circle(128 + sx * 34, 131, 6, "#26323d")
    c.ellipse((116, 158, 140, 174), "#26323d")
    _smile(c, 128, 184, 28, "#26323d", 4)
    _cheeks(c, 128, 170, 58)
    return c.result()


def owl():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#f3e6ff", "#c9a6ef")
    body = [(52, 70), (98, 96), (158, 96), (204, 70), (212, 160), (128, 230), (44, 160)]
    c.polygon([(x, y + 4) for x, y in body], rgba("#3a2414", 80))
    c.polygon(body, gradient=c.linear("#a0724a", "#6e4a2c"))
    c.ellipse((76, 150, 180, 230), "#e9cfa6")
    for sx in (-1, 1):
        c.circle(128 + sx * 38, 132, 34, "#fff7e6")
        c.ring((128 + sx * 38 - 34, 98, 128 + sx * 38 + 34, 166), 5, P.GOLD)
        c.circle(128 + sx * 38, 132, 15, P.INK)
        c.circle(128 + sx * 38 - 5, 126, 5, "#ffffff")
    c.polygon([(116, 158), (140, 158), (128, 182)], P.ORANGE)
    for i in range(3):
        x = 104 + i * 24
        c.arc((x - 10, 190, x + 10, 210), 20, 160, 3, rgba("#a0724a", 200))
    return c.result()


def rabbit():
    c = Canvas(S, S, ss=4)
    _backdrop(c, "#ffe3ee", "#f7a8c4")
    for sx in (-1, 1):
        c.ellipse((128 + sx * 36 - 20, 10, 128 + sx * 36 + 20, 120), "#f4f1ee")
        c.ellipse((128 + sx * 36 - 10, 26, 128 + sx * 36 + 10, 106), "#f7b6c8")
    _round_head(c, "#f4f1ee", 154, 78)
    _eyes(c, 128, 140, 30, 13)
    c.polygon([(118, 166), (138, 166), (128, 176)], "#f28ba0")
    c.rrect((120, 182, 136, 198), 3, "#ffffff")
    c.line([(128, 176), (128, 184)], 3, P.INK_SOFT)
    _cheeks(c, 128, 176, 50)
    return c.result()


AVATARS = {
    "defaultPicture": default_picture,
    "avatar1": lion,
    "avatar2": cat,
    "avatar3": bear,
    "avatar4": fox,
    "avatar5": robot,
    "avatar6": panda,
    "avatar7": owl,
    "avatar8": rabbit,
}

AVATAR_NOTES = {
    "defaultPicture": "neutral grey-blue silhouette, for players with neither picture nor avatar",
    "avatar1": "lion", "avatar2": "grey cat", "avatar3": "brown bear", "avatar4": "fox",
    "avatar5": "friendly robot (the practice opponent's picture)", "avatar6": "panda",
    "avatar7": "owl", "avatar8": "rabbit",
}


# --- emoji (128x128) ------------------------------------------------------------------------

def _emoji_base(c, top="#ffe066", bottom="#f7b52c"):
    c.circle(64, 67, 58, rgba("#b36b00", 80))
    c.circle(64, 64, 58, gradient=c.linear(top, bottom))
    c.ellipse((30, 16, 82, 44), rgba("#ffffff", 70))


def _emoji_eyes(c, y=54, r=7):
    for sx in (-1, 1):
        c.ellipse((64 + sx * 20 - r * 0.8, y - r * 1.2, 64 + sx * 20 + r * 0.8, y + r * 1.2), "#4a2c0a")


def emoji(name):
    c = Canvas(128, 128, ss=4)
    brown = "#4a2c0a"
    if name == "angry":
        _emoji_base(c, "#ff9a5c", "#e5432d")
    else:
        _emoji_base(c)
    if name == "smile":
        _emoji_eyes(c)
        c.arc((36, 52, 92, 96), 20, 160, 5, brown)
    elif name == "laugh":
        for sx in (-1, 1):
            c.arc((64 + sx * 20 - 10, 44, 64 + sx * 20 + 10, 62), 200, 340, 5, brown)
        c.fill("pieslice", (34, 54, 94, 104), brown, start=0, end=180)
        c.fill("pieslice", (46, 80, 82, 104), "#ff6b6b", start=0, end=180)
        for sx in (-1, 1):
            c.ellipse((64 + sx * 42 - 6, 58, 64 + sx * 42 + 6, 76), "#6cc6ff")
    elif name == "wink":
        c.ellipse((38, 46, 50, 62), brown)
        c.arc((74, 48, 94, 64), 200, 340, 5, brown)
        c.arc((40, 56, 88, 94), 20, 160, 5, brown)
        c.ellipse((70, 80, 84, 92), "#ff6b6b")
    elif name == "angry":
        c.line([(34, 38), (56, 50)], 5, brown)
        c.line([(94, 38), (72, 50)], 5, brown)
        _emoji_eyes(c, 58, 6)
        c.arc((42, 82, 86, 112), 200, 340, 5, brown)
    elif name == "cry":
        _emoji_eyes(c, 52, 6)
        c.arc((42, 82, 86, 110), 200, 340, 5, brown)
        for sx in (-1, 1):
            x = 64 + sx * 22
            c.polygon([(x - 6, 66), (x + 6, 66), (x + 8, 96), (x - 8, 96)], "#6cc6ff")
            c.circle(x, 96, 8, "#6cc6ff")
    elif name == "love":
        for sx in (-1, 1):
            x = 64 + sx * 20
            c.circle(x - 6, 48, 8, "#e53950")
            c.circle(x + 6, 48, 8, "#e53950")
            c.polygon([(x - 13.5, 51), (x + 13.5, 51), (x, 66)], "#e53950")
        c.arc((38, 56, 90, 96), 20, 160, 5, brown)
    elif name == "cool":
        c.rrect((26, 42, 60, 64), 9, "#1e2630")
        c.rrect((68, 42, 102, 64), 9, "#1e2630")
        c.line([(58, 48), (70, 48)], 4, "#1e2630")
        c.line([(32, 48), (46, 48)], 3, rgba("#ffffff", 120))
        c.arc((44, 66, 88, 96), 20, 140, 5, brown)
    elif name == "wow":
        _emoji_eyes(c, 50, 8)
        for sx in (-1, 1):
            c.arc((64 + sx * 20 - 10, 26, 64 + sx * 20 + 10, 40), 200, 340, 4, brown)
        c.ellipse((52, 76, 76, 104), brown)
    return c.result()


EMOJIS = ["smile", "laugh", "wink", "angry", "cry", "love", "cool", "wow"]
