#!/usr/bin/env python3
"""Draws the face images heads wear: eyes and a mouth on a transparent
square, anti-aliased by supersampling. Only the standard library is used, so
the art can be remade anywhere:

    python3 tools/art/make_face_images.py assets/faces
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 96          # pixels per side of the written image
SAMPLES = 4        # supersamples per pixel along each axis
GROWTH = 1.3       # how much the features are enlarged about the centre
INK = (28, 28, 34)
WHITE = (250, 250, 250)
TONGUE = (200, 70, 80)


# Shapes take a point in face units (0..1 across, 0 at the top) and say
# whether it is covered.
def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def arc(cx, cy, radius, thickness, start_deg, end_deg):
    """A stroke along a circle between two angles (0 = right, 90 = down)."""
    def covers(x, y):
        dx, dy = x - cx, y - cy
        if abs(math.hypot(dx, dy) - radius) > thickness / 2:
            return False
        angle = math.degrees(math.atan2(dy, dx)) % 360
        return start_deg <= angle <= end_deg
    return covers


def lower_half_disc(cx, cy, radius):
    return lambda x, y: y >= cy and math.hypot(x - cx, y - cy) <= radius


def ring(cx, cy, outer, inner):
    return lambda x, y: inner <= math.hypot(x - cx, y - cy) <= outer


def segment(x0, y0, x1, y1, thickness):
    """A stroke with round ends between two points."""
    def covers(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= thickness / 2
    return covers


def smile(cx=0.5, cy=0.52, radius=0.2):
    return arc(cx, cy, radius, 0.055, 30, 150)


LEFT_EYE = ellipse(0.36, 0.38, 0.055, 0.09)
RIGHT_EYE = ellipse(0.64, 0.38, 0.055, 0.09)

# Each face is a list of (colour, shape), later entries drawn on top.
FACES = {
    "face.png": [(INK, LEFT_EYE), (INK, RIGHT_EYE), (INK, smile())],
    "face-happy.png": [
        (INK, arc(0.36, 0.42, 0.07, 0.045, 195, 345)),
        (INK, arc(0.64, 0.42, 0.07, 0.045, 195, 345)),
        (INK, lower_half_disc(0.5, 0.6, 0.19)),
        (TONGUE, ellipse(0.5, 0.73, 0.09, 0.045)),
    ],
    "face-surprised.png": [
        (INK, ellipse(0.36, 0.37, 0.07, 0.1)),
        (INK, ellipse(0.64, 0.37, 0.07, 0.1)),
        (WHITE, ellipse(0.38, 0.34, 0.022, 0.03)),
        (WHITE, ellipse(0.66, 0.34, 0.022, 0.03)),
        (INK, ring(0.5, 0.7, 0.085, 0.045)),
    ],
    "face-smirk.png": [
        (INK, LEFT_EYE),
        (INK, RIGHT_EYE),
        (INK, segment(0.38, 0.66, 0.52, 0.66, 0.05)),
        (INK, arc(0.52, 0.48, 0.18, 0.05, 20, 90)),
    ],
    "face-wink.png": [
        (INK, LEFT_EYE),
        (INK, arc(0.64, 0.33, 0.08, 0.045, 30, 150)),
        (INK, smile()),
    ],
}


def render(shapes):
    rows = []
    step = 1.0 / (SIZE * SAMPLES)
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter type: none
        for px in range(SIZE):
            totals = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = 0.5 + ((px * SAMPLES + sx + 0.5) * step - 0.5) / GROWTH
                    y = 0.5 + ((py * SAMPLES + sy + 0.5) * step - 0.5) / GROWTH
                    colour = None
                    for shape_colour, shape in shapes:
                        if shape(x, y):
                            colour = shape_colour
                    if colour:
                        covered += 1
                        for i in range(3):
                            totals[i] += colour[i]
            if covered:
                row += bytes(round(t / covered) for t in totals)
                row.append(round(255 * covered / SAMPLES ** 2))
            else:
                # Ink colour under zero alpha keeps filtered edges from
                # picking up a dark or black fringe.
                row += bytes(INK) + b"\0"
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "assets/faces")
    folder.mkdir(parents=True, exist_ok=True)
    for name, shapes in FACES.items():
        (folder / name).write_bytes(png(render(shapes)))
        print(name, (folder / name).stat().st_size, "bytes")


if __name__ == "__main__":
    main()
