#!/usr/bin/python3
"""Writes the staff-notation font of the staff view, data/STAFCPE_.TTF (or the path given), with
fontforge's Python module. Every glyph is drawn here from rectangles, polygons and ellipses.

A glyph is a piece of a five-line staff, so that a string of them is one staff. The keys of a
keyboard's four letter and digit rows name the staff positions from the lowest up:
z x c v b n m, a s d f g h j, q w e r t y u, 1 2 3 4 5 6 7; the shifted key (Z, X, ..., !, @,
#, $, %, ^) is the same position with a sharp. The bottom line of the staff is position 9
('d'), the top line position 17 ('r'); positions further out get ledger lines. '&' is the
treble clef, '?' the bass clef, '=' a rest and the blank an empty space of a note's width.

Run with SOURCE_DATE_EPOCH=0 (the default here) so that the same script gives the same file.
"""
import math
import os
import sys

os.environ.setdefault("SOURCE_DATE_EPOCH", "0")
import fontforge  # noqa: E402  (reads SOURCE_DATE_EPOCH when it loads)

EM = 1000
POSITIONS = "zxcvbnmasdfghjqwertyu1234567"
SHARPS = "ZXCVBNMASDFGHJQWERTYU!@#$%^"
BOTTOM_LINE, TOP_LINE = 9, 17
STEP = 100  # height of one staff position: half the space between lines
LINE = 50  # thickness of staff and ledger lines
NOTE_WIDTH = 600
CLEF_WIDTH = 800
HEAD_X = 340  # middle of a note head


def line_bottom(position):
    """The lower edge of the line through a line position; the bottom staff line lies just
    above the baseline."""
    return (position - BOTTOM_LINE) * STEP + 100


def centre(position):
    return line_bottom(position) + LINE / 2


def rect(pen, x0, y0, x1, y1):
    polygon(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)])


def polygon(pen, points):
    """A filled outline, turned clockwise whichever way it was given, so that overlapping
    pieces add up and their overlaps can be merged."""
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    if area > 0:
        points = points[::-1]
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def ellipse_points(cx, cy, rx, ry, tilt=0.0, steps=32):
    points = []
    for i in range(steps):
        a = 2 * math.pi * i / steps
        x, y = rx * math.cos(a), ry * math.sin(a)
        points.append((round(cx + x * math.cos(tilt) - y * math.sin(tilt)),
                       round(cy + x * math.sin(tilt) + y * math.cos(tilt))))
    return points


def ellipse(pen, cx, cy, rx, ry, tilt=0.0):
    polygon(pen, ellipse_points(cx, cy, rx, ry, tilt))


def ring(pen, cx, cy, rx, ry, thickness, start=0.0, end=2 * math.pi, steps=40):
    """A band along an elliptic arc from angle start to end (a full ring by default)."""
    outer, inner = [], []
    for i in range(steps + 1):
        a = start + (end - start) * i / steps
        outer.append((round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a))))
        inner.append((round(cx + (rx - thickness) * math.cos(a)),
                      round(cy + (ry - thickness) * math.sin(a))))
    polygon(pen, outer + inner[::-1])


def staff(pen, width):
    for position in range(BOTTOM_LINE, TOP_LINE + 1, 2):
        y = line_bottom(position)
        rect(pen, 0, y, width, y + LINE)


def ledger_lines(pen, position):
    """The lines between the staff and a note outside it, its own line included."""
    below = range(BOTTOM_LINE - 2, position - 1, -2)
    above = range(TOP_LINE + 2, position + 1, 2)
    for p in list(below) + list(above):
        y = line_bottom(p)
        rect(pen, HEAD_X - 190, y, HEAD_X + 190, y + LINE)


def note_head(pen, position):
    ellipse(pen, HEAD_X, centre(position), 135, 95, tilt=math.radians(20))


def sharp(pen, position):
    """Two upright strokes crossed by two rising bars, left of the head."""
    cy = centre(position)
    for x in (90, 170):
        rect(pen, x, cy - 260, x + 24, cy + 260)
    for dy in (-90, 90):
        polygon(pen, [(50, cy + dy - 40), (235, cy + dy + 10), (235, cy + dy + 70), (50, cy + dy + 20)])


def treble_clef(pen):
    """An upright stroke through a ring round the G line, a hook on top and a dot below."""
    g_line = centre(BOTTOM_LINE + 2)
    rect(pen, 380, centre(BOTTOM_LINE - 3), 440, centre(TOP_LINE + 4))
    ring(pen, 400, g_line + 80, 230, 260, 70)
    ring(pen, 500, centre(TOP_LINE + 2), 120, 160, 55, start=math.radians(-30), end=math.radians(200))
    ellipse(pen, 330, centre(BOTTOM_LINE - 3), 100, 90)


def bass_clef(pen):
    """A dot on the F line, an arc from it over and down round the staff, and two dots beside
    the F line."""
    f_line = centre(TOP_LINE - 2)
    ellipse(pen, 210, f_line, 85, 85)
    ring(pen, 230, f_line - 60, 300, 330, 80, start=math.radians(-110), end=math.radians(170))
    ellipse(pen, 650, f_line + STEP, 45, 45)
    ellipse(pen, 650, f_line - STEP, 45, 45)


def rest(pen):
    """A block hanging from the line above the middle one."""
    y = line_bottom(TOP_LINE - 2)
    rect(pen, HEAD_X - 130, y - STEP, HEAD_X + 130, y + LINE)


def glyph(font, char, width, draw):
    g = font.createChar(ord(char), fontforge.nameFromUnicode(ord(char)))
    pen = g.glyphPen()
    draw(pen)
    pen = None  # the pen writes its outlines into the glyph when it goes
    g.width = width
    g.removeOverlap()
    g.correctDirection()
    g.round()
    return g


def note(position, with_sharp):
    def draw(pen):
        staff(pen, NOTE_WIDTH)
        ledger_lines(pen, position)
        note_head(pen, position)
        if with_sharp:
            sharp(pen, position)
    return draw


def make(path):
    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.fontname = "TiskaraStaff"
    font.familyname = "Tiskara Staff"
    font.fullname = "Tiskara Staff"
    font.copyright = "Drawn by tools/make_staff_font.py of Tiskara Ensemble"
    font.version = "1.0"
    font.em = EM
    font.ascent = 800
    font.descent = 200
    for i, char in enumerate(POSITIONS):
        glyph(font, char, NOTE_WIDTH, note(i, False))
    for i, char in enumerate(SHARPS):
        glyph(font, char, NOTE_WIDTH, note(i, True))
    glyph(font, "&", CLEF_WIDTH, lambda pen: (staff(pen, CLEF_WIDTH), treble_clef(pen)))
    glyph(font, "?", CLEF_WIDTH, lambda pen: (staff(pen, CLEF_WIDTH), bass_clef(pen)))
    glyph(font, "=", NOTE_WIDTH, lambda pen: (staff(pen, NOTE_WIDTH), rest(pen)))
    glyph(font, " ", NOTE_WIDTH, lambda pen: None)
    # Line spacing that holds every glyph, so nothing is clipped where that counts.
    top = max(font[g].boundingBox()[3] for g in font)
    bottom = min(font[g].boundingBox()[1] for g in font)
    for name in ("hhea_ascent", "os2_typoascent", "os2_winascent"):
        setattr(font, name, int(top))
    font.hhea_descent = font.os2_typodescent = int(bottom)
    font.os2_windescent = int(-bottom)
    for name in ("hhea_ascent_add", "hhea_descent_add", "os2_typoascent_add",
                 "os2_typodescent_add", "os2_winascent_add", "os2_windescent_add"):
        setattr(font, name, False)
    font.generate(path, flags=("no-FFTM-table", "omit-instructions"))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    make(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "STAFCPE_.TTF"))
