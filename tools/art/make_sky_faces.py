#!/usr/bin/env python3
"""Paints the default sky: six cube-map faces of a clear day, a deep blue
overhead fading to a pale horizon, with a soft sun where the world's light
stands. Written as baseline JPEG files by a small encoder of our own, so only
the standard library is needed:

    python3 tools/art/make_sky_faces.py sky

The client loads the faces from its install folder; the build copies them
there.
"""
import heapq
import math
import struct
import sys
from pathlib import Path

SIZE = 128          # pixels per side of every face
QUALITY = 90        # JPEG quality, 1..100

ZENITH = (62, 118, 204)
HORIZON = (196, 220, 238)
GROUND = (150, 162, 170)
SUN_COLOUR = (255, 244, 214)
SUN = (20.0, 50.0, 20.0)  # the world's light stands here and shines at the origin


def normalize(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


SUN_DIRECTION = normalize(SUN)

# Each face's file and the direction through its texel (s, t), both -1..1,
# where t = -1 is the first row of the image. This is the cube-map layout
# the graphics library samples.
FACES = [
    ("right.jpg", lambda s, t: (1.0, -t, -s)),
    ("left.jpg", lambda s, t: (-1.0, -t, s)),
    ("top.jpg", lambda s, t: (s, 1.0, t)),
    ("bottom.jpg", lambda s, t: (s, -1.0, -t)),
    ("front.jpg", lambda s, t: (s, -t, 1.0)),
    ("back.jpg", lambda s, t: (-s, -t, -1.0)),
]


def mix(a, b, share):
    return tuple(x + (y - x) * share for x, y in zip(a, b))


def sky_colour(direction):
    d = normalize(direction)
    height = d[1]
    if height >= 0.0:
        colour = mix(HORIZON, ZENITH, height ** 0.55)
    else:
        colour = mix(HORIZON, GROUND, min(1.0, (-height) ** 0.5 * 1.4))
    towards_sun = max(0.0, sum(a * b for a, b in zip(d, SUN_DIRECTION)))
    glow = 0.35 * towards_sun ** 12 + 1.0 * towards_sun ** 900
    colour = mix(colour, SUN_COLOUR, min(1.0, glow))
    return tuple(max(0, min(255, int(round(c)))) for c in colour)


def face_pixels(direction_of):
    rows = []
    for row in range(SIZE):
        t = 2.0 * (row + 0.5) / SIZE - 1.0
        rows.append([sky_colour(direction_of(2.0 * (col + 0.5) / SIZE - 1.0, t)) for col in range(SIZE)])
    return rows


# --- A baseline JPEG encoder: 4:4:4 YCbCr, optimal Huffman tables. ---

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32

ZIGZAG = sorted(range(64), key=lambda i: (i // 8 + i % 8, (i % 8) if (i // 8 + i % 8) % 2 == 0 else (i // 8)))

COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2
            for x in range(8)] for u in range(8)]


def scaled_table(table, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


def dct(block):
    """2-D DCT-II of an 8x8 block given as 64 values, row by row."""
    rows = [[sum(COSINES[u][x] * block[y * 8 + x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [sum(COSINES[v][y] * rows[y][u] for y in range(8)) for v in range(8) for u in range(8)]


def magnitude_bits(value):
    """The JPEG size category of a value and its bits."""
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def block_symbols(coefficients, previous_dc):
    """The (symbol, extra bits, extra length) of one block in zigzag order."""
    symbols = []
    size, bits = magnitude_bits(coefficients[0] - previous_dc)
    symbols.append(("dc", size, bits))
    run = 0
    for index in range(1, 64):
        value = coefficients[ZIGZAG[index]]
        if value == 0:
            run += 1
            continue
        while run > 15:
            symbols.append(("ac", 0xF0, 0))
            run -= 16
        size, bits = magnitude_bits(value)
        symbols.append(("ac", (run << 4) | size, bits))
        run = 0
    if run:
        symbols.append(("ac", 0x00, 0))
    return symbols


def huffman_table(frequencies):
    """BITS and HUFFVAL for the used symbols, with lengths of at most 16 and
    no code of all ones."""
    reserved = 256  # takes the all-ones code and is then dropped
    counts = dict(frequencies)
    counts[reserved] = 1
    heap = [(count, symbol, [symbol]) for symbol, count in counts.items()]
    heapq.heapify(heap)
    lengths = {symbol: 0 for symbol in counts}
    if len(heap) == 1:
        lengths[heap[0][1]] = 1
    while len(heap) > 1:
        count_a, key_a, members_a = heapq.heappop(heap)
        count_b, key_b, members_b = heapq.heappop(heap)
        for symbol in members_a + members_b:
            lengths[symbol] += 1
        heapq.heappush(heap, (count_a + count_b, min(key_a, key_b), members_a + members_b))
    bits = [0] * 33
    for length in lengths.values():
        bits[length] += 1
    for length in range(32, 16, -1):
        while bits[length] > 0:
            shorter = length - 2
            while bits[shorter] == 0:
                shorter -= 1
            bits[length] -= 2
            bits[length - 1] += 1
            bits[shorter + 1] += 2
            bits[shorter] -= 1
    longest = max(length for length in range(17) if bits[length])
    bits[longest] -= 1  # the reserved symbol's code
    order = sorted((symbol for symbol in counts if symbol != reserved),
                   key=lambda symbol: (lengths[symbol], -counts[symbol], symbol))
    return bits[1:17], order


def canonical_codes(bits, values):
    codes = {}
    code = 0
    index = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[index]] = (code, length)
            code += 1
            index += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.buffer = 0
        self.count = 0

    def write(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.buffer = (self.buffer << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.buffer)
                if self.buffer == 0xFF:
                    self.out.append(0x00)
                self.buffer = 0
                self.count = 0

    def finish(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def encode_jpeg(rows, quality=QUALITY):
    height, width = len(rows), len(rows[0])
    tables = [scaled_table(LUMA_QUANT, quality), scaled_table(CHROMA_QUANT, quality)]
    planes = [[], [], []]
    for row in rows:
        for plane in planes:
            plane.append([])
        for r, g, b in row:
            planes[0][-1].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1][-1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2][-1].append(0.5 * r - 0.418688 * g - 0.081312 * b)

    # The symbols of every block, components interleaved as the scan holds them.
    scan = []
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for component, plane in enumerate(planes):
                block = [plane[min(by + y, height - 1)][min(bx + x, width - 1)] for y in range(8) for x in range(8)]
                table = tables[0 if component == 0 else 1]
                quantised = [int(round(c / q)) for c, q in zip(dct(block), table)]
                scan.append((component, block_symbols(quantised, previous[component])))
                previous[component] = quantised[0]

    frequencies = [{}, {}, {}, {}]  # dc luma, ac luma, dc chroma, ac chroma
    for component, symbols in scan:
        for kind, symbol, _ in symbols:
            table = (0 if kind == "dc" else 1) + (0 if component == 0 else 2)
            frequencies[table][symbol] = frequencies[table].get(symbol, 0) + 1
    huffman = [huffman_table(f) for f in frequencies]
    codes = [canonical_codes(bits, values) for bits, values in huffman]

    writer = BitWriter()
    for component, symbols in scan:
        for kind, symbol, extra in symbols:
            table = (0 if kind == "dc" else 1) + (0 if component == 0 else 2)
            code, length = codes[table][symbol]
            writer.write(code, length)
            size = symbol if kind == "dc" else symbol & 0x0F
            if size:
                writer.write(extra, size)

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(tables):
        out += segment(0xDB, bytes([index]) + bytes(table[ZIGZAG[i]] for i in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for (bits, values), table_class, table_id in zip(huffman, [0, 1, 0, 1], [0, 0, 1, 1]):
        out += segment(0xC4, bytes([(table_class << 4) | table_id]) + bytes(bits) + bytes(values))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.finish()
    out += b"\xFF\xD9"
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sky_faces.py OUTPUT_FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, direction_of in FACES:
        (folder / name).write_bytes(encode_jpeg(face_pixels(direction_of)))


if __name__ == "__main__":
    main()
