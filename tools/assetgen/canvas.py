"""Drawing helpers shared by every picture generator.

Pillow draws shapes without anti-aliasing, so every picture is drawn on a canvas a few
times larger than the result and shrunk at the end. Coordinates given to a Canvas are in
final pixels; the canvas scales them itself, so generators never think about the factor.
"""
import functools
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SANS = "DejaVuSans.ttf"
SANS_BOLD = "DejaVuSans-Bold.ttf"
SANS_CONDENSED_BOLD = "DejaVuSansCondensed-Bold.ttf"
SERIF_BOLD = "DejaVuSerif-Bold.ttf"

SUIT_GLYPH = {"d": "\u2666", "c": "\u2663", "s": "\u2660", "h": "\u2665"}


def rgba(value, alpha=None):
    """'#rrggbb' or '#rrggbbaa' or a tuple -> RGBA tuple; alpha (0..255) overrides."""
    if isinstance(value, str):
        v = value.lstrip("#")
        parts = [int(v[i:i + 2], 16) for i in range(0, len(v), 2)]
        if len(parts) == 3:
            parts.append(255)
        value = tuple(parts)
    elif len(value) == 3:
        value = tuple(value) + (255,)
    if alpha is not None:
        value = tuple(value[:3]) + (int(alpha),)
    return tuple(value)


def mix(a, b, t):
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def lighten(c, t):
    return mix(c, "#ffffff", t)


def darken(c, t):
    return mix(c, "#000000", t)


@functools.lru_cache(maxsize=None)
def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), max(1, int(round(size))))


class Canvas:
    """An RGBA picture drawn at `ss` times its final size."""

    def __init__(self, w, h, ss=4, background=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (int(w * ss), int(h * ss)), rgba(background))

    # --- geometry -------------------------------------------------------------------
    def s(self, v):
        return v * self.ss

    def box(self, b):
        return [self.s(x) for x in b]

    def pts(self, points):
        return [(self.s(x), self.s(y)) for x, y in points]

    # --- layers ---------------------------------------------------------------------
    def blank(self, mode="RGBA"):
        return Image.new(mode, self.img.size, 0)

    def over(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def paint_mask(self, mask, color):
        """Composite a flat colour through an L mask (mask alpha times colour alpha)."""
        c = rgba(color)
        layer = Image.new("RGBA", self.img.size, c[:3] + (0,))
        alpha = mask if c[3] == 255 else mask.point(lambda v: v * c[3] // 255)
        layer.putalpha(alpha)
        self.over(layer)

    def paint_mask_image(self, mask, image):
        layer = image.copy()
        a = ImageChops.multiply(layer.getchannel("A"), mask)
        layer.putalpha(a)
        self.over(layer)

    def mask(self, draw_fn):
        """Build an L mask by calling draw_fn(ImageDraw, canvas)."""
        m = self.blank("L")
        draw_fn(ImageDraw.Draw(m), self)
        return m

    # --- gradients -------------------------------------------------------------------
    def linear(self, top, bottom, horizontal=False):
        """A full-canvas linear gradient image."""
        n = 256
        strip = Image.new("RGBA", (1, n) if not horizontal else (n, 1))
        for i in range(n):
            strip.putpixel((0, i) if not horizontal else (i, 0), mix(top, bottom, i / (n - 1)))
        return strip.resize(self.img.size, Image.BILINEAR)

    def radial(self, inner, outer, center=None, radius=None):
        """A full-canvas radial gradient image (inner colour at the centre)."""
        cx, cy = center if center else (self.w / 2, self.h / 2)
        r = radius if radius else math.hypot(self.w, self.h) / 2
        g = Image.radial_gradient("L")  # 256x256, 0 at centre, 255 at radius 128
        size = int(self.s(r) * 2)
        g = g.resize((size, size), Image.BILINEAR)
        full = Image.new("L", self.img.size, 255)
        full.paste(g, (int(self.s(cx) - size / 2), int(self.s(cy) - size / 2)))
        a = Image.new("RGBA", self.img.size, rgba(inner))
        b = Image.new("RGBA", self.img.size, rgba(outer))
        return Image.composite(b, a, full)

    # --- shapes ----------------------------------------------------------------------
    def shape_mask(self, kind, geom, **kw):
        def fn(d, c):
            if kind == "rrect":
                d.rounded_rectangle(c.box(geom), radius=c.s(kw.get("r", 0)), fill=255)
            elif kind == "ellipse":
                d.ellipse(c.box(geom), fill=255)
            elif kind == "polygon":
                d.polygon(c.pts(geom), fill=255)
            elif kind == "pieslice":
                d.pieslice(c.box(geom), kw["start"], kw["end"], fill=255)
            elif kind == "ring":
                d.ellipse(c.box(geom), fill=255)
                w = kw["width"]
                x0, y0, x1, y1 = geom
                d.ellipse(c.box((x0 + w, y0 + w, x1 - w, y1 - w)), fill=0)
            elif kind == "rrect_ring":
                x0, y0, x1, y1 = geom
                w, r = kw["width"], kw.get("r", 0)
                d.rounded_rectangle(c.box(geom), radius=c.s(r), fill=255)
                d.rounded_rectangle(c.box((x0 + w, y0 + w, x1 - w, y1 - w)),
                                    radius=c.s(max(0, r - w)), fill=0)
            else:
                raise ValueError(kind)
        return self.mask(fn)

    def fill(self, kind, geom, color=None, gradient=None, **kw):
        """Fill a shape with a flat colour or a gradient image (from linear/radial)."""
        m = self.shape_mask(kind, geom, **kw)
        if gradient is not None:
            self.paint_mask_image(m, gradient)
        else:
            self.paint_mask(m, color)
        return m

    def rrect(self, geom, r, color=None, gradient=None):
        return self.fill("rrect", geom, color, gradient, r=r)

    def ellipse(self, geom, color=None, gradient=None):
        return self.fill("ellipse", geom, color, gradient)

    def circle(self, cx, cy, r, color=None, gradient=None):
        return self.ellipse((cx - r, cy - r, cx + r, cy + r), color, gradient)

    def polygon(self, points, color=None, gradient=None):
        return self.fill("polygon", points, color, gradient)

    def ring(self, geom, width, color=None, gradient=None):
        return self.fill("ring", geom, color, gradient, width=width)

    def rrect_ring(self, geom, r, width, color=None, gradient=None):
        return self.fill("rrect_ring", geom, color, gradient, r=r, width=width)

    def line(self, points, width, color):
        m = self.mask(lambda d, c: d.line(c.pts(points), fill=255, width=int(c.s(width)),
                                          joint="curve"))
        # Round caps, so thick strokes end softly.
        def caps(d, c):
            for x, y in (points[0], points[-1]):
                r = c.s(width) / 2
                d.ellipse((c.s(x) - r, c.s(y) - r, c.s(x) + r, c.s(y) + r), fill=255)
        m = ImageChops.lighter(m, self.mask(caps))
        self.paint_mask(m, color)

    def arc(self, geom, start, end, width, color):
        m = self.mask(lambda d, c: d.arc(c.box(geom), start, end, fill=255, width=int(c.s(width))))
        self.paint_mask(m, color)

    def shadow(self, mask, offset=(0, 4), blur=6, color=(0, 0, 0, 90)):
        """Soft shadow of a mask, composited under what is drawn next."""
        m = ImageChops.offset(mask, int(self.s(offset[0])), int(self.s(offset[1])))
        m = m.filter(ImageFilter.GaussianBlur(self.s(blur)))
        self.paint_mask(m, color)

    # --- text --------------------------------------------------------------------------
    def glyph_mask(self, text, font_name, size):
        """Tightly cropped L mask of rendered text, at canvas resolution."""
        f = font(font_name, self.s(size))
        l, t, r, b = f.getbbox(text)
        m = Image.new("L", (r - l + 4, b - t + 4), 0)
        ImageDraw.Draw(m).text((2 - l, 2 - t), text, font=f, fill=255)
        bb = m.getbbox()
        return m.crop(bb) if bb else m

    def text(self, center, text, size, color, font_name=SANS_BOLD, height=None,
             max_width=None, rotate=0, stroke=None, stroke_width=0):
        """Draw text with its ink box centred on `center` (final pixels).

        `height` scales the ink to that height instead of using the font size, which is
        how suit symbols and ranks get the same visual size in every corner.
        """
        m = self.glyph_mask(text, font_name, size)
        if height is not None and m.size[1] > 0:
            k = self.s(height) / m.size[1]
            m = m.resize((max(1, int(m.size[0] * k)), max(1, int(m.size[1] * k))), Image.LANCZOS)
        if max_width is not None and m.size[0] > self.s(max_width):
            k = self.s(max_width) / m.size[0]
            m = m.resize((max(1, int(m.size[0] * k)), max(1, int(m.size[1] * k))), Image.LANCZOS)
        if rotate:
            m = m.rotate(rotate, resample=Image.BICUBIC, expand=True)
        full = self.blank("L")
        x = int(self.s(center[0]) - m.size[0] / 2)
        y = int(self.s(center[1]) - m.size[1] / 2)
        if stroke is not None and stroke_width > 0:
            grown = Image.new("L", (m.size[0] + 2 * int(self.s(stroke_width)) + 2,
                                    m.size[1] + 2 * int(self.s(stroke_width)) + 2), 0)
            grown.paste(m, (int(self.s(stroke_width)) + 1, int(self.s(stroke_width)) + 1))
            k = int(self.s(stroke_width)) * 2 + 1
            grown = grown.filter(ImageFilter.MaxFilter(k | 1))
            sm = self.blank("L")
            sm.paste(grown, (x - int(self.s(stroke_width)) - 1, y - int(self.s(stroke_width)) - 1))
            self.paint_mask(sm, stroke)
        full.paste(m, (x, y))
        self.paint_mask(full, color)
        return full

    # --- compositing pictures -----------------------------------------------------------
    def paste(self, picture, center, size=None, rotate=0):
        """Paste a finished RGBA picture (final-pixel image) scaled by `size` (w, h)."""
        im = picture
        w, h = size if size else (im.size[0], im.size[1])
        im = im.resize((int(self.s(w)), int(self.s(h))), Image.LANCZOS)
        if rotate:
            im = im.rotate(rotate, resample=Image.BICUBIC, expand=True)
        layer = self.blank()
        layer.paste(im, (int(self.s(center[0]) - im.size[0] / 2),
                         int(self.s(center[1]) - im.size[1] / 2)))
        self.over(layer)

    def result(self):
        if self.ss == 1:
            return self.img
        return self.img.resize((int(self.w), int(self.h)), Image.LANCZOS)

    def save(self, path):
        save_png(self.result(), path)


def save_png(image, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    image.save(path, format="PNG", optimize=True)


def star_points(cx, cy, r_outer, r_inner, n=5, rotation=-90):
    pts = []
    for i in range(n * 2):
        r = r_outer if i % 2 == 0 else r_inner
        a = math.radians(rotation + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def regular_polygon(cx, cy, r, n, rotation=-90):
    return [(cx + r * math.cos(math.radians(rotation + i * 360 / n)),
             cy + r * math.sin(math.radians(rotation + i * 360 / n))) for i in range(n)]
