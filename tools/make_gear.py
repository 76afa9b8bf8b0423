#!/usr/bin/python3
"""Writes the gear icon of the panels, data/GUI/Factory.png (or the path given): a light grey
gear of eight teeth with a hole, 32 x 32 pixels. The ground is transparent, and black where a
reader drops the alpha. Drawn eight times larger and scaled down, so its edges are smooth; the
same script always gives the same file.
"""
import math
import os
import sys

from PIL import Image, ImageDraw

SIZE = 32
SCALE = 8
TEETH = 8
GROUND = (0, 0, 0, 0)
GEAR = (210, 210, 210, 255)


def gear_outline(centre, outer, inner):
    """The rim: each tooth a flat top between two flanks, the gaps on the inner circle."""
    points = []
    step = 2 * math.pi / TEETH
    for k in range(TEETH):
        a = k * step
        for angle, radius in ((a - 0.30 * step, inner), (a - 0.18 * step, outer),
                              (a + 0.18 * step, outer), (a + 0.30 * step, inner)):
            points.append((centre + radius * math.cos(angle), centre + radius * math.sin(angle)))
    return points


def make(path):
    big = SIZE * SCALE
    centre = big / 2
    image = Image.new("RGBA", (big, big), GROUND)
    draw = ImageDraw.Draw(image)
    draw.polygon(gear_outline(centre, 0.47 * big, 0.36 * big), fill=GEAR)
    hole = 0.14 * big
    draw.ellipse((centre - hole, centre - hole, centre + hole, centre + hole), fill=GROUND)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    image.resize((SIZE, SIZE), Image.LANCZOS).save(path, optimize=False)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    make(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "GUI", "Factory.png"))
