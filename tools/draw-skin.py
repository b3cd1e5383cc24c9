#!/usr/bin/python3
"""Draws the window's pictures into res/.

    tools/draw-skin.py [--mockup FILE.png]

Needs Debian's python3-pil and fonts-dejavu-core. The build never runs this:
the pictures it makes are committed. --mockup also renders the whole window
(background, button faces at their places, sample texts) to check the look.

Outputs, one file per resource id, no extension, and beside each skin picture
its 2x twin (the same drawing at twice the pixels) named with "@2x":
  res/gif/146      background, 601x376 GIF89a, 256 colours
  res/gif/142      web-site face, 34x34 GIF89a, 32 colours, magenta corners
  res/gif/144      close face, 34x34 GIF89a, 32 colours, magenta corners
  res/gif/148      folder face, 21x21 GIF89a, 32 colours, black background
  res/gif/149      download face, 34x34 8-bit Windows bitmap, magenta corners
  res/cursor/143   32x32 black-and-white pointing hand (hot spot 5,2 in code)
  res/icon/128     256x256 program icon
  res/bitmap/151   255x16 strip of 15 tree images, 16 colours, white mask
  res/gif/146@2x ... res/bitmap/151@2x   the same at twice the size
  res/icons/hicolor/<n>x<n>/apps/tamble.png   desktop icon sizes
"""

import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RES = os.path.join(ROOT, "res")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# The skin's colours.
BLACK = (0, 0, 0)
GREY80 = (80, 80, 80)
GREY100 = (100, 100, 100)
RING_DARK = (63, 63, 63)
RING_MID = (127, 127, 127)
WHITE = (255, 255, 255)
EDIT_FACE = (100, 100, 100)
LOG_FACE = (80, 80, 80)
LABEL = (200, 200, 100)
EDIT_TEXT = (220, 220, 220)
MAGENTA = (255, 0, 255)
SYMBOL = (214, 214, 214)
GOLD = (226, 200, 92)
GOLD_DARK = (150, 128, 44)

# Control places on the background (x, y, w, h), in pixels.
LOG = (84, 22, 332, 130)
URL_EDIT = (84, 184, 440, 28)
FOLDER_EDIT = (84, 244, 440, 28)
DOWNLOAD_BTN = (526, 184, 28, 28)
FOLDER_BTN = (526, 244, 28, 28)
CLOSE_BTN = (10, 338, 28, 28)
WEBSITE_BTN = (10, 10, 28, 28)
LINK_LABEL = (84, 168)
FOLDER_LABEL = (84, 228)
INSTRUCTIONS = (84, 294, 470, 60)
SIDEBAR_WIDTH = 48

SS = 8  # supersampling factor for smooth shapes


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


# ---------------------------------------------------------------- helpers

def vertical_gradient(size, top, bottom):
    w, h = size
    image = Image.new("RGB", size)
    draw = ImageDraw.Draw(image)
    for y in range(h):
        t = y / max(1, h - 1)
        draw.line([(0, y), (w, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return image


def supersampled(size, paint, background=BLACK, k=1):
    """Calls paint(draw, scale) on a big canvas and shrinks it to `size`
    times k (the picture's pixels per 1x pixel)."""
    w, h = size
    big = Image.new("RGB", (w * SS * k, h * SS * k), background)
    paint(ImageDraw.Draw(big), SS * k)
    return big.resize((w * k, h * k), Image.LANCZOS)


class Scaled:
    """An ImageDraw in 1x coordinates on a canvas k times larger: each 1x
    pixel of a rectangle, outline or straight line covers k x k pixels, and
    text is set at k times the size, so its strokes gain detail."""

    def __init__(self, draw, k):
        self.draw = draw
        self.k = k

    def box(self, x0, y0, x1, y1):
        k = self.k
        return [x0 * k, y0 * k, x1 * k + k - 1, y1 * k + k - 1]

    def rectangle(self, corners, fill=None, outline=None):
        (x0, y0), (x1, y1) = (corners[0], corners[1]) if len(corners) == 2 else (corners[:2], corners[2:])
        if self.k == 1:
            self.draw.rectangle([x0, y0, x1, y1], fill=fill, outline=outline)
        else:
            self.draw.rectangle(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=self.k)

    def line(self, points, fill):
        """A horizontal or vertical one-pixel line."""
        if self.k == 1:
            self.draw.line(points, fill=fill)
            return
        (x0, y0), (x1, y1) = points
        self.draw.rectangle(self.box(min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)), fill=fill)


def frame_rings(draw, rect, rings):
    """Draws one-pixel rectangle outlines; rect is (x, y, w, h); draw is an
    ImageDraw or a Scaled one."""
    x, y, w, h = rect
    for i, colour in enumerate(rings):
        draw.rectangle([x + i, y + i, x + w - 1 - i, y + h - 1 - i], outline=colour)


def button_rings(draw, rect):
    frame_rings(draw, rect, [RING_DARK, WHITE, RING_MID])


def edit_rings(draw, client, face):
    x, y, w, h = client
    draw.rectangle([x, y, x + w - 1, y + h - 1], fill=face)
    frame_rings(draw, (x - 2, y - 2, w + 4, h + 4), [RING_DARK, WHITE, RING_MID])


def paletted(image, colours, extra=()):
    """Quantises to at most `colours` entries; `extra` colours are appended exactly."""
    count = colours - len(extra)
    quantised = image.quantize(colors=count, method=Image.Quantize.MEDIANCUT,
                               dither=Image.Dither.NONE)
    palette = quantised.getpalette()[: 3 * count]
    palette += [0] * (3 * count - len(palette))
    for colour in extra:
        palette += list(colour)
    quantised.putpalette(palette)
    return quantised


def save_gif(image, path):
    # A comment makes Pillow write the GIF89a signature; no transparency,
    # one frame, not interlaced.
    image.save(path, format="GIF", interlace=False, optimize=False,
               comment=b"Tamble Downloader")
    check_gif(path, image.size)


def check_gif(path, size):
    data = open(path, "rb").read()
    assert data[:6] == b"GIF89a", path
    assert struct.unpack("<HH", data[6:10]) == size, path
    flags = data[10]
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    frames = 0
    while data[pos] != 0x3B:
        if data[pos] == 0x21:  # extension
            assert data[pos + 1] != 0xF9 or not (data[pos + 3] & 1), path + ": transparency"
            pos += 2
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        elif data[pos] == 0x2C:  # image
            frames += 1
            local = data[pos + 9]
            assert not local & 0x40, path + ": interlaced"
            pos += 10 + (3 * (2 << (local & 7)) if local & 0x80 else 0) + 1
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        else:
            raise AssertionError(path + ": bad block")
    assert frames == 1, path


def save_png(image, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    image.save(path, format="PNG", optimize=True)


def out(*parts):
    path = os.path.join(RES, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


# ---------------------------------------------------------------- emblem

def paint_emblem(draw, s, x0, y0, size, tile=True):
    """The program's mark: a gold T whose stem is a down arrow, over a tray,
    on a dark rounded tile. s is the supersampling scale; coordinates are in
    the final pixels of a `size` square at (x0, y0)."""
    def p(x, y):
        return ((x0 + x * size) * s, (y0 + y * size) * s)

    if tile:
        radius = 0.2 * size * s
        # Soft edge ring, then the tile's body in two tones for depth.
        draw.rounded_rectangle([p(0.02, 0.02), p(0.98, 0.98)], radius=radius, fill=(112, 112, 112))
        draw.rounded_rectangle([p(0.045, 0.045), p(0.955, 0.955)], radius=radius * 0.9,
                               fill=(58, 58, 58))
        draw.rounded_rectangle([p(0.045, 0.045), p(0.955, 0.5)], radius=radius * 0.9,
                               fill=(74, 74, 74))
        draw.rectangle([p(0.045, 0.42), p(0.955, 0.5)], fill=(66, 66, 66))
        draw.rectangle([p(0.045, 0.5), p(0.955, 0.6)], fill=(58, 58, 58))
    # The T: bar and stem, the stem ending in an arrow head.
    draw.rounded_rectangle([p(0.2, 0.16), p(0.8, 0.31)], radius=0.03 * size * s, fill=GOLD)
    draw.rectangle([p(0.425, 0.25), p(0.575, 0.55)], fill=GOLD)
    draw.polygon([p(0.27, 0.5), p(0.73, 0.5), p(0.5, 0.74)], fill=GOLD)
    # The tray the arrow drops into.
    w = 0.075
    draw.rectangle([p(0.16, 0.62), p(0.16 + w, 0.85)], fill=SYMBOL)
    draw.rectangle([p(0.84 - w, 0.62), p(0.84, 0.85)], fill=SYMBOL)
    draw.rectangle([p(0.16, 0.85 - w), p(0.84, 0.85)], fill=SYMBOL)


def make_icon(size):
    image = Image.new("RGBA", (size * SS, size * SS), (0, 0, 0, 0))
    paint_emblem(ImageDraw.Draw(image), SS, 0, 0, size)
    return image.resize((size, size), Image.LANCZOS)


# ---------------------------------------------------------------- faces

def face_34(paint_symbol, k=1):
    """A 34x34 button face: black, the symbol centred, magenta corners. The
    button is 28x28, so the face's outer 3 pixels are cut off and the next 3
    lie under the frame; the symbol stays inside the middle 22x22."""
    rgb = supersampled((34, 34), paint_symbol, k=k)
    image = paletted(rgb, 32, extra=[MAGENTA])
    index = 31
    pixels = image.load()
    for y in range(34 * k):
        for x in range(34 * k):
            # Rounded corners of radius 6, measured from the pixel's centre
            # in 1x units.
            u, v = (x + 0.5) / k - 0.5, (y + 0.5) / k - 0.5
            cx = 6 if u < 6 else 27 if u > 27 else u
            cy = 6 if v < 6 else 27 if v > 27 else v
            if (u - cx) ** 2 + (v - cy) ** 2 > 36:
                pixels[x, y] = index
    return image


def paint_globe(draw, s):
    c = 17 * s
    r = 8.2 * s
    w = round(1.4 * s)
    draw.ellipse([c - r, c - r, c + r, c + r], outline=SYMBOL, width=w)
    draw.ellipse([c - r * 0.45, c - r, c + r * 0.45, c + r], outline=SYMBOL, width=w)
    draw.line([(c - r, c), (c + r, c)], fill=SYMBOL, width=w)
    for dy in (-0.55, 0.55):
        y = c + dy * r
        half = math.sqrt(1 - dy * dy) * r * 0.92
        draw.line([(c - half, y), (c + half, y)], fill=SYMBOL, width=round(1.1 * s))


def paint_close(draw, s):
    a, b = 11.5 * s, 22.5 * s
    w = round(2.3 * s)
    for line in ([(a, a), (b, b)], [(a, b), (b, a)]):
        draw.line(line, fill=SYMBOL, width=w)
        for x, y in line:
            draw.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=SYMBOL)


def paint_download(draw, s):
    def p(x, y):
        return (x * s, y * s)
    draw.rectangle([p(15.3, 9.5), p(18.7, 17.5)], fill=GOLD)
    draw.polygon([p(10.8, 16.5), p(23.2, 16.5), p(17, 22.8)], fill=GOLD)
    draw.rectangle([p(10, 21.3), p(11.6, 25)], fill=SYMBOL)
    draw.rectangle([p(22.4, 21.3), p(24, 25)], fill=SYMBOL)
    draw.rectangle([p(10, 23.4), p(24, 25)], fill=SYMBOL)


def make_folder_face(k=1):
    """21x21 folder face: line art on black, no magenta."""
    def paint(draw, s):
        def p(x, y):
            return (x * s, y * s)
        w = round(1.25 * s)
        # Back with its tab, then the open front leaning forward.
        draw.line([p(4, 15.5), p(4, 5.2), p(8.2, 5.2), p(9.6, 6.8), p(15.6, 6.8), p(15.6, 8.8)],
                  fill=SYMBOL, width=w, joint="curve")
        draw.polygon([p(4, 15.8), p(6.6, 9.4), p(17.8, 9.4), p(15.4, 15.8)], fill=GOLD)
    rgb = supersampled((21, 21), paint, k=k)
    return paletted(rgb, 32)


def save_bmp8(image, path):
    # Pillow writes a paletted image as an 8-bit BI_RGB bitmap.
    image.save(path, format="BMP")
    data = open(path, "rb").read()
    assert data[:2] == b"BM" and struct.unpack("<H", data[28:30])[0] == 8, path


# ---------------------------------------------------------------- cursor

HAND = [
    "",
    ".....XX",
    "....XooX",
    "....XooX",
    "....XooX",
    "....XooX",
    "....XooXXX",
    "....XooXooXXX",
    "....XooXooXooXXX",
    "....XooXooXooXooX",
    ".XX.XooXooXooXooX",
    "XooXXooXooXooXooX",
    "XoooXoooooooooooX",
    ".XooXoooooooooooX",
    ".XoooooooooooooX",
    "..XooooooooooooX",
    "..XoooooooooooX",
    "...XooooooooooX",
    "...XoooooooooX",
    "....XooooooooX",
    "....XooooooooX",
    "....XXXXXXXXXX",
]


def hand_cell(x, y):
    row = HAND[y] if 0 <= y < len(HAND) else ""
    return row[x] if 0 <= x < len(row) else "."


def make_cursor(k=1):
    """The hand; at 2x its outer outline keeps one pixel, its outside half
    (the inner half turns white), so the hand is as thin-lined as at 1x."""
    image = Image.new("RGBA", (32 * k, 32 * k), (0, 0, 0, 0))
    pixels = image.load()
    for y in range(len(HAND) * k):
        for x in range(17 * k):
            cx, cy = x // k, y // k
            cell = hand_cell(cx, cy)
            if cell == "X" and k > 1:
                # The cell's neighbours on this pixel's side and across.
                dx = -1 if x % k < k // 2 else 1
                dy = -1 if y % k < k // 2 else 1
                inward = [hand_cell(cx + dx, cy) == "o" and hand_cell(cx - dx, cy) == ".",
                          hand_cell(cx, cy + dy) == "o" and hand_cell(cx, cy - dy) == "."]
                if any(inward):
                    cell = "o"
            if cell == "X":
                pixels[x, y] = (0, 0, 0, 255)
            elif cell == "o":
                pixels[x, y] = (255, 255, 255, 255)
    if k == 1:
        assert pixels[5, 2] == (255, 255, 255, 255) and pixels[5, 1] == (0, 0, 0, 255)
    return image


# ---------------------------------------------------------------- tree strip

STRIP_PALETTE = [
    (255, 255, 255),  # mask
    (0, 0, 0),
    (64, 64, 64),
    (128, 128, 128),
    (192, 192, 192),
    (232, 232, 232),
    (240, 200, 90),   # folder
    (176, 132, 36),   # folder shade
    (40, 90, 170),    # blue
    (120, 170, 230),  # light blue
    (40, 140, 60),    # green
    (190, 50, 40),    # red
    (250, 236, 160),  # pale yellow
    (96, 96, 96),
    (20, 60, 120),    # dark blue
    (160, 100, 40),   # brown
]
(W_, K, D, G, L, P, F, FS, B, LB, GR, R, PY, G2, DB, BR) = range(16)


class Icon:
    """One 17x16 cell of the strip, drawn with palette indices, in 1x
    coordinates on a canvas k times larger: a 1x pixel covers k x k, lines
    and outlines are k wide, slanted edges and curves are k times finer."""

    def __init__(self, draw, index, k=1):
        self.d = draw
        self.x = index * 17
        self.k = k

    def at(self, x, y):
        """A 1x pixel's centre on the canvas (its top left at 1x)."""
        k = self.k
        return ((self.x + x) * k + (k - 1) / 2, y * k + (k - 1) / 2)

    def box(self, x0, y0, x1, y1):
        k = self.k
        return [(self.x + x0) * k, y0 * k, (self.x + x1) * k + k - 1, y1 * k + k - 1]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None):
        if self.k == 1:
            self.d.rectangle([self.x + x0, y0, self.x + x1, y1], fill=fill, outline=outline)
        else:
            self.d.rectangle(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=self.k)

    def line(self, points, colour):
        if self.k == 1:
            self.d.line([(self.x + x, y) for x, y in points], fill=colour)
            return
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            if x0 == x1 or y0 == y1:
                self.d.rectangle(self.box(min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)), fill=colour)
            else:
                self.d.line([self.at(x0, y0), self.at(x1, y1)], fill=colour, width=self.k)

    def poly(self, points, fill, outline=None):
        if self.k == 1:
            self.d.polygon([(self.x + x, y) for x, y in points], fill=fill, outline=outline)
            return
        corners = [self.at(x, y) for x, y in points]
        self.d.polygon(corners, fill=fill)
        if outline is not None:
            self.d.line(corners + corners[:1], fill=outline, width=self.k, joint="curve")

    def dot(self, x, y, colour):
        if self.k == 1:
            self.d.point((self.x + x, y), fill=colour)
        else:
            self.d.rectangle(self.box(x, y, x, y), fill=colour)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None):
        if self.k == 1:
            self.d.ellipse([self.x + x0, y0, self.x + x1, y1], fill=fill, outline=outline)
        else:
            self.d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=self.k)


def closed_folder(i):
    i.poly([(1, 3), (6, 3), (7, 4), (14, 4), (14, 13), (1, 13)], fill=F, outline=FS)
    i.line([(2, 6), (13, 6)], PY)
    i.line([(1, 14), (14, 14)], D)
    i.line([(15, 5), (15, 13)], D)


def open_folder(i):
    i.poly([(1, 3), (6, 3), (7, 4), (13, 4), (13, 7), (1, 7)], fill=FS, outline=FS)
    i.rect(3, 5, 12, 7, fill=P)
    i.poly([(1, 13), (4, 7), (16, 7), (13, 13)], fill=F, outline=FS)
    i.line([(5, 8), (14, 8)], PY)
    i.line([(1, 4), (1, 13)], FS)


def drive_body(i, y0=6, y1=11):
    i.rect(1, y0, 15, y1, fill=L, outline=D)
    i.line([(2, y0 + 1), (14, y0 + 1)], P)
    i.line([(2, y1), (15, y1)], D)


def removable(i):
    drive_body(i)
    i.rect(4, 8, 12, 9, fill=K)
    i.line([(5, 9), (11, 9)], G)
    i.dot(13, 10, GR)


def fixed_disk(i):
    drive_body(i)
    i.line([(3, 9), (9, 9)], G)
    i.dot(12, 9, GR)
    i.dot(13, 9, GR)


def network_drive(i):
    drive_body(i, 3, 8)
    i.dot(12, 6, GR)
    i.line([(3, 6), (9, 6)], G)
    i.line([(8, 9), (8, 12)], K)
    i.line([(1, 13), (15, 13)], K)
    i.rect(6, 12, 10, 14, fill=G, outline=K)


def cd_rom(i):
    i.ellipse(1, 0, 15, 14, fill=L, outline=G)
    i.ellipse(3, 2, 13, 12, fill=P)
    i.line([(4, 4), (7, 2)], LB)
    i.line([(11, 11), (13, 8)], PY)
    i.ellipse(6, 5, 10, 9, fill=G, outline=D)
    i.ellipse(7, 6, 9, 8, fill=W_)


def memory_chip(i):
    i.rect(2, 4, 14, 11, fill=D, outline=K)
    i.line([(3, 5), (13, 5)], G2)
    i.dot(4, 9, G)
    for x in range(3, 14, 2):
        i.line([(x, 2), (x, 3)], G)
        i.line([(x, 12), (x, 13)], G)


def computer(i):
    i.rect(2, 1, 14, 10, fill=L, outline=D)
    i.rect(4, 3, 12, 8, fill=DB)
    i.line([(5, 4), (7, 4)], LB)
    i.rect(6, 11, 10, 12, fill=G)
    i.rect(3, 13, 13, 14, fill=L, outline=D)


def network(i):
    for ox in (0, 8):
        i.rect(ox + 1, 1, ox + 7, 6, fill=L, outline=D)
        i.rect(ox + 2, 2, ox + 6, 5, fill=DB)
    i.line([(4, 7), (4, 10)], K)
    i.line([(12, 7), (12, 10)], K)
    i.line([(2, 10), (14, 10)], K)
    i.rect(5, 11, 11, 14, fill=L, outline=D)
    i.rect(6, 12, 10, 13, fill=DB)


def globe(i):
    i.ellipse(1, 0, 15, 14, fill=B, outline=DB)
    i.poly([(4, 3), (8, 2), (9, 5), (6, 7), (7, 10), (5, 11), (3, 7)], fill=GR)
    i.poly([(10, 7), (13, 6), (13, 10), (11, 12)], fill=GR)
    i.dot(5, 2, LB)


def desktop(i):
    i.rect(1, 2, 15, 12, fill=LB, outline=D)
    i.rect(2, 11, 14, 12, fill=G)
    i.rect(3, 4, 4, 5, fill=F)
    i.rect(3, 7, 4, 8, fill=P)
    i.rect(2, 13, 14, 13, fill=D)


def document(i):
    i.poly([(3, 0), (10, 0), (13, 3), (13, 15), (3, 15)], fill=P, outline=D)
    i.poly([(10, 0), (10, 3), (13, 3)], fill=L, outline=D)
    for y in (5, 7, 9, 11):
        i.line([(5, y), (11, y)], G)


def home(i):
    i.poly([(8, 1), (15, 8), (13, 8), (13, 14), (3, 14), (3, 8), (1, 8)], fill=PY, outline=BR)
    i.rect(7, 10, 9, 14, fill=BR)
    i.rect(10, 9, 11, 10, fill=LB)


def music(i):
    i.line([(6, 2), (14, 0)], K)
    i.line([(6, 3), (14, 1)], K)
    i.line([(6, 2), (6, 12)], K)
    i.line([(14, 0), (14, 10)], K)
    i.ellipse(2, 10, 6, 14, fill=K)
    i.ellipse(10, 8, 14, 12, fill=K)


def film(i):
    i.rect(1, 2, 15, 13, fill=K)
    for x in range(2, 15, 3):
        i.rect(x, 3, x + 1, 3, fill=L)
        i.rect(x, 12, x + 1, 12, fill=L)
    i.rect(3, 5, 7, 10, fill=LB)
    i.rect(9, 5, 13, 10, fill=LB)


def trash(i):
    i.rect(3, 2, 13, 3, fill=G, outline=D)
    i.rect(6, 1, 10, 1, fill=D)
    i.poly([(4, 4), (12, 4), (11, 15), (5, 15)], fill=L, outline=D)
    for x in (6, 8, 10):
        i.line([(x, 6), (x, 13)], G)


STRIP = [open_folder, closed_folder, removable, fixed_disk, network_drive, cd_rom,
         memory_chip, computer, network, globe, desktop, document, home, film, trash]


def make_strip(k=1):
    image = Image.new("P", (255 * k, 16 * k), 0)
    flat = [c for colour in STRIP_PALETTE for c in colour]
    image.putpalette(flat)
    draw = ImageDraw.Draw(image)
    for index, paint in enumerate(STRIP):
        paint(Icon(draw, index, k))
    return image


# ---------------------------------------------------------------- background

def make_background(k=1):
    """The window's background at k pixels per 1x pixel."""
    image = Image.new("RGB", (601 * k, 376 * k), BLACK)
    canvas = ImageDraw.Draw(image)
    draw = Scaled(canvas, k)

    # Side bar with the two round-trip buttons (web site, close).
    side = vertical_gradient((SIDEBAR_WIDTH * k, 376 * k), (92, 92, 92), (60, 60, 60))
    image.paste(side, (0, 0))
    draw.line([(SIDEBAR_WIDTH, 0), (SIDEBAR_WIDTH, 375)], fill=GREY100)
    draw.line([(SIDEBAR_WIDTH + 1, 0), (SIDEBAR_WIDTH + 1, 375)], fill=(28, 28, 28))
    for rect in (WEBSITE_BTN, CLOSE_BTN):
        x, y, w, h = rect
        draw.rectangle([x - 2, y - 2, x + w + 1, y + h + 1], fill=(44, 44, 44))
        draw.rectangle([x - 1, y - 1, x + w, y + h], fill=(30, 30, 30))
        draw.rectangle([x, y, x + w - 1, y + h - 1], fill=BLACK)
        button_rings(draw, rect)
    # The name, engraved along the bar.
    name = font("DejaVuSans-Bold.ttf", 15 * k)
    text = "T A M B L E"
    box = canvas.textbbox((0, 0), text, font=name)
    label = Image.new("L", (box[2] + 4 * k, box[3] + 4 * k), 0)
    ImageDraw.Draw(label).text((2 * k, 2 * k), text, font=name, fill=255)
    label = label.rotate(90, expand=True)
    lx = (SIDEBAR_WIDTH * k - label.width) // 2
    ly = (376 * k - label.height) // 2
    image.paste((44, 44, 44), (lx + k, ly + k), label)
    image.paste((112, 112, 112), (lx, ly), label)
    for y in (ly // k - 18, (ly + label.height) // k + 12):
        draw.line([(16, y), (31, y)], fill=(112, 112, 112))
        draw.line([(16, y + 1), (31, y + 1)], fill=(44, 44, 44))

    # Outer edge of the whole window.
    draw.rectangle([0, 0, 600, 375], outline=GREY100)
    draw.rectangle([1, 1, 599, 374], outline=(36, 36, 36))
    draw.line([(1, 1), (SIDEBAR_WIDTH - 1, 1)], fill=(120, 120, 120))

    # Wells for the controls: a soft dark-grey step around each frame.
    def well(rect):
        x, y, w, h = rect
        draw.rectangle([x - 4, y - 4, x + w + 3, y + h + 3], outline=(22, 22, 22))
        draw.rectangle([x - 3, y - 3, x + w + 2, y + h + 2], outline=(36, 36, 36))

    well((LOG[0] - 2, LOG[1] - 2, LOG[2] + 4, LOG[3] + 4))
    edit_rings(draw, LOG, LOG_FACE)
    for edit, button in ((URL_EDIT, DOWNLOAD_BTN), (FOLDER_EDIT, FOLDER_BTN)):
        x, y, w, h = edit
        bx, by, bw, bh = button
        well((x - 2, y - 2, bx + bw - (x - 2), h + 4))
        edit_rings(draw, edit, EDIT_FACE)
        draw.rectangle([bx, by, bx + bw - 1, by + bh - 1], fill=BLACK)
        button_rings(draw, button)

    # Rule above the instructions.
    ix, iy, iw, ih = INSTRUCTIONS
    draw.line([(ix, iy - 10), (ix + iw - 1, iy - 10)], fill=(56, 56, 56))
    draw.line([(ix, iy - 9), (ix + iw - 1, iy - 9)], fill=(20, 20, 20))

    # Title block beside the log: the mark, the name, the version.
    right = LOG[0] + LOG[2] + 6  # first pixel right of the log's well
    centre = (right + 601) // 2
    mark = 58
    emblem = supersampled((mark, mark), lambda d, s: paint_emblem(d, s, 0, 0, mark), k=k)
    image.paste(emblem, ((centre - mark // 2) * k, 24 * k))
    title = font("DejaVuSans-Bold.ttf", 27 * k)
    sub = font("DejaVuSans.ttf", 15 * k)
    small = font("DejaVuSans.ttf", 11 * k)

    def centred(y, text, face, colour, shadow=None):
        box = canvas.textbbox((0, 0), text, font=face)
        x = centre * k - (box[2] - box[0]) // 2 - box[0]
        if shadow:
            canvas.text((x + k, (y + 1) * k), text, font=face, fill=shadow)
        canvas.text((x, y * k), text, font=face, fill=colour)

    centred(88, "Tamble", title, EDIT_TEXT, shadow=(60, 60, 60))
    centred(120, "Downloader", sub, LABEL)
    centred(141, "version 1.0", small, GREY100)

    return paletted(image, 256)


# ---------------------------------------------------------------- mock-up

def make_mockup(background, faces):
    shot = background.convert("RGB")
    draw = ImageDraw.Draw(shot)
    for (x, y, w, h), face in faces:
        rgba = face.convert("RGB")
        cell = Image.new("RGB", (w, h), BLACK)
        fx, fy = (w - face.width) // 2, (h - face.height) // 2
        px = rgba.load()
        for j in range(face.height):
            for i in range(face.width):
                if 0 <= fx + i < w and 0 <= fy + j < h and px[i, j] != MAGENTA:
                    cell.putpixel((fx + i, fy + j), px[i, j])
        frame_rings(ImageDraw.Draw(cell), (0, 0, w, h), [RING_DARK, WHITE, RING_MID])
        shot.paste(cell, (x, y))
    ui = font("DejaVuSans.ttf", 12)
    arial = ImageFont.truetype("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 19)
    draw.text(LINK_LABEL, "Link:", font=ui, fill=LABEL)
    draw.text(FOLDER_LABEL, "Output directory:", font=ui, fill=LABEL)
    draw.text((URL_EDIT[0] + 3, URL_EDIT[1] + 4), "http://www.youtube.com/watch?v=abc123",
              font=arial, fill=EDIT_TEXT)
    draw.text((FOLDER_EDIT[0] + 3, FOLDER_EDIT[1] + 4), "/home/me/Documents", font=arial,
              fill=EDIT_TEXT)
    lines = ["1. Paste URL (like http://www.youtube.com/watch?v=abc123)",
             "2. Select output folder ('My Documents' is default)",
             "3. Press Download! button"]
    for n, line in enumerate(lines):
        draw.text((INSTRUCTIONS[0], INSTRUCTIONS[1] + 2 + n * 18), line, font=ui, fill=LABEL)
    log = ["Tamble Downloader", "Version 1.0", "Started...", "Getting info... Done",
           "Downloading... 12.3M"]
    for n, line in enumerate(log):
        draw.text((LOG[0] + 4, LOG[1] + 3 + n * 16), line, font=ui,
                  fill=WHITE if n < 2 else (200, 200, 200))
    return shot


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mockup", help="also render the whole window to this PNG")
    args = parser.parse_args()

    background = make_background()
    save_gif(background, out("gif", "146"))
    save_gif(make_background(2), out("gif", "146@2x"))

    website = face_34(paint_globe)
    close = face_34(paint_close)
    download = face_34(paint_download)
    folder = make_folder_face()
    save_gif(website, out("gif", "142"))
    save_gif(close, out("gif", "144"))
    save_gif(folder, out("gif", "148"))
    save_bmp8(download, out("gif", "149"))
    save_gif(face_34(paint_globe, 2), out("gif", "142@2x"))
    save_gif(face_34(paint_close, 2), out("gif", "144@2x"))
    save_gif(make_folder_face(2), out("gif", "148@2x"))
    save_bmp8(face_34(paint_download, 2), out("gif", "149@2x"))

    save_png(make_cursor(), out("cursor", "143"))
    save_png(make_cursor(2), out("cursor", "143@2x"))
    save_png(make_icon(256), out("icon", "128"))
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        save_png(make_icon(size), out("icons", "hicolor", f"{size}x{size}", "apps", "tamble.png"))
    strip = make_strip()
    strip.save(out("bitmap", "151"), format="BMP")
    make_strip(2).save(out("bitmap", "151@2x"), format="BMP")

    if args.mockup:
        faces = [(WEBSITE_BTN, website), (CLOSE_BTN, close), (DOWNLOAD_BTN, download),
                 (FOLDER_BTN, folder)]
        make_mockup(background, faces).save(args.mockup)
    return 0


if __name__ == "__main__":
    sys.exit(main())
