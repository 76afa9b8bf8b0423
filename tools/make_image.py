#!/usr/bin/python3
"""Draws the start-up picture: coloured shapes of several sizes and brightnesses on a dark
ground, so that each brightness threshold of the analysis finds its own set of outlines.
The drawing is seeded, so the same script always gives the same picture."""
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 1024, 768


def shade(rng, level):
    """A saturated colour whose brightest channel is about level."""
    hue = [rng.random() for _ in range(3)]
    top = max(hue)
    return tuple(int(level * c / top) for c in hue)


def star(cx, cy, outer, inner, points, turn):
    import math
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + math.pi * i / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def main(path):
    rng = random.Random(20261214)
    img = Image.new("RGB", (WIDTH, HEIGHT), (12, 10, 18))
    draw = ImageDraw.Draw(img)
    # Brightness levels straddle the analysis thresholds; larger shapes first so that
    # smaller ones sit on top of them and nest at the higher thresholds.
    levels = [70, 110, 150, 190, 230, 255]
    for size in (170, 120, 80, 50, 30):
        for _ in range(4):
            level = rng.choice(levels)
            colour = shade(rng, level)
            cx = rng.randint(size, WIDTH - size)
            cy = rng.randint(size, HEIGHT - size)
            kind = rng.randrange(4)
            if kind == 0:
                w, h = size * rng.uniform(0.6, 1.0), size * rng.uniform(0.4, 1.0)
                draw.ellipse((cx - w, cy - h, cx + w, cy + h), fill=colour)
            elif kind == 1:
                draw.polygon(star(cx, cy, size, size * 0.45, rng.randint(4, 7),
                                  rng.uniform(0, 3.14)), fill=colour)
            elif kind == 2:
                pts = [(cx + rng.uniform(-size, size), cy + rng.uniform(-size, size))
                       for _ in range(rng.randint(3, 6))]
                draw.polygon(pts, fill=colour)
            else:
                w, h = size * rng.uniform(0.5, 1.0), size * rng.uniform(0.3, 0.8)
                draw.rectangle((cx - w, cy - h, cx + w, cy + h), fill=colour)
    img = img.filter(ImageFilter.GaussianBlur(1.2))
    img.save(path, "JPEG", quality=90, optimize=False)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/image1.jpg")
