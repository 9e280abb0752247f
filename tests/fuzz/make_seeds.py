#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/<target>/seed-*), small
files shaped like what the tests feed each reader. Found inputs sit beside
them as finding-* and are never rewritten here."""
import os
import shutil
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, "seed-" + name), "wb") as out:
        out.write(data)


def text(value, size):
    raw = value.encode()[:size]
    return raw + b"\0" * (size - len(raw))


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


# --- protocol: frames as the test game server sends them -------------------

def frame(kind, payload):
    return struct.pack("<BI", kind, len(payload)) + payload


def part_record(name, position=(0, 0, 0), size=(4, 1, 2), flags=0, parent=-1, shape=0, physics=3):
    return (struct.pack("<i", shape) + text(name, 64) + struct.pack("<iB", parent, flags)
            + floats(*position) + floats(*size) + floats(0.6, 0.6, 0.6) + floats(0, 0, 0)
            + floats(0, 0) + struct.pack("<B", physics) + floats(1))


def player_entry(pid, name, face="classic", items="", user=0):
    colours = floats(0.8, 0.6, 0.4, 0.2, 0.4, 0.8, 0.8, 0.6, 0.4, 0.8, 0.6, 0.4, 0.2, 0.6, 0.2, 0.2, 0.6, 0.2)
    return struct.pack("<i", pid) + text(name, 32) + colours + text(face, 16) + text(items, 64) + struct.pack("<i", user)


def tool_slot(tid, name, equipped=False):
    return struct.pack("<I", tid) + text(name, 32) + floats(1, 1, 1) + struct.pack("<B", int(equipped))


PROTOCOL = {
    "welcome": frame(1, struct.pack("<I", 1)),
    "player-state": frame(2, struct.pack("<i", 2) + floats(5, 3, 5, 90) + b"\1\0" + floats(42)),
    "player-join-leave": frame(3, struct.pack("<I", 3) + text("Carol", 32)) + frame(4, struct.pack("<I", 3)),
    "world-update": frame(5, struct.pack("<i", 2) + floats(4, 8, 4, 0, 45, 0)),
    "chat": frame(6, struct.pack("<i", 2) + text("Bot", 32) + text("hello there", 256)),
    "world-state": frame(7, struct.pack("<I", 3) + part_record("Baseplate", size=(64, 1, 64))
                         + part_record("Spawn", position=(0, 2, 0), flags=4)
                         + part_record("Ball", position=(2, 9, 2), shape=1, physics=2, parent=0)),
    "player-list": frame(8, struct.pack("<I", 2) + player_entry(1, "Me") + player_entry(2, "Bot", "wink", "cap,halo")),
    "part-add": frame(9, struct.pack("<i", 3) + part_record("Added", position=(1, 5, 1), physics=2)),
    "humanoid-state": frame(10, floats(50, 120, 24, 15)),
    "teleport": frame(11, floats(30, 8, -20)),
    "client-script": frame(12, text("Hello", 64) + struct.pack("<iI", -1, 13) + b"print('hi', 1)"),
    "remote-event": frame(13, text("Fuzz", 64) + struct.pack("<I", 12) + b"\2\3" + struct.pack("<d", 1.5)
                          + b"\4\1\0x"),
    "player-stats": frame(14, struct.pack("<IB", 2, 2) + text("Kills", 24) + text("3", 24) + text("Deaths", 24)
                          + text("1", 24) + b"\0" * 96 + b"\1" + text("Red", 24) + floats(1, 0, 0.5)),
    "kick": frame(16, text("Goodbye", 128)) + frame(6, struct.pack("<i", 2) + text("Bot", 32) + text("late", 256)),
    "invoke-result": frame(18, struct.pack("<iBI", 1, 1, 2) + b"\1\2"),
    "sounds": frame(19, struct.pack("<I", 4) + text("jump", 48) + floats(0.5) + b"\0\1" + floats(1, 2, 3))
              + frame(20, struct.pack("<I", 4)),
    "tools": frame(21, struct.pack("<B", 2) + tool_slot(1, "Sword", True) + tool_slot(2, "Bow")
                   + tool_slot(0, "") * 8)
             + frame(22, struct.pack("<IBB", 2, 1, 0) + floats(1, 2, 3, 0.5, 0.5, 0.5)),
}


# --- value codec: payloads like the codec tests' -----------------------------

def number(value):
    return b"\3" + struct.pack("<d", value)


def string(value):
    raw = value.encode()
    return b"\4" + struct.pack("<H", len(raw)) + raw


def table(pairs):
    return b"\x0c" + struct.pack("<H", len(pairs)) + b"".join(k + v for k, v in pairs)


def nested(depth):
    inner = b"\1"
    for _ in range(depth):
        inner = table([(number(1), inner)])
    return inner


def values(*items):
    return bytes([len(items)]) + b"".join(items)


VALUE_CODEC = {
    "empty": values(),
    "scalars": values(b"\0", b"\1", b"\2", number(1.5), number(-0.0), string("hello")),
    "datatypes": values(b"\5" + floats(1, 2, 3), b"\6" + floats(0.1, 0.2, 0.3), b"\7" + floats(4, 5),
                        b"\x08" + floats(1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1), b"\x09" + floats(0.5, 10, 1, -4)),
    "references": values(b"\x0a" + struct.pack("<i", 100), b"\x0a" + struct.pack("<i", 55),
                         b"\x0b" + struct.pack("<i", 7), b"\x0d\0" + struct.pack("<i", 0)),
    "tables": values(table([(number(1), string("a")), (number(2), table([(string("x"), b"\2")])),
                            (string("pos"), b"\5" + floats(0, 1, 0)), (b"\2", number(3))])),
    "nested": values(nested(5)),
}


# --- website text: answers and links like the web tests' ---------------------

WEB_TEXT = {
    "sign-in": '{"success":true,"token":"abc.def","username":"Ann"}',
    "launch-answer": '{"success":true,"token":"t0k","host":"127.0.0.1","port":4000,"gameId":7}',
    "avatar": ('{"success":true,"headColor":[0.5,0.25,1],"torsoColor":[ 0.5 , 0.25 , 1 ],'
               '"leftArmColor":[1,2],"faceId":"wink","accessories":"cap,halo"}'),
    "card": '{"relationship":"friends","friendCount":12,"createdAt":"2024-01-02T03:04:05Z"}',
    "error": '{"success":false,"error":"Wrong \\"password\\""}',
    "launch-link": "zorv://launch?ticket=T%20k+1&web=http%3A%2F%2F127.0.0.1%3A8080%2F",
    "sign-in-callback": "/callback?state=00ff&token=a%2Bb%3Dc&x",
    "member-line": 'headColor\n{"headColor":[1e39,nan,inf]}',
}


# --- avatar files -------------------------------------------------------------

def avatar_files():
    with open(os.path.join(ROOT, "assets", "avatar-items.txt")) as catalogue:
        items = catalogue.read()
    return {
        "avatar": "0.8 0.6 0.4\n0.2 0.4 0.8\n0.8 0.6 0.4\n0.8 0.6 0.4\n0.2 0.6 0.2\n0.2 0.6 0.2\nwink\ncap,halo\n",
        "avatar-no-items": "1 1 1\n0 0 0\n0.5 0.5 0.5\n1 0 0\n0 1 0\n0 0 1\nclassic\n-\n",
        "catalogue": items,
        "avatar-and-catalogue": "1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\nsmirk\ncap,tophat\n" + items[:600],
    }


# --- images: small PNGs of each channel count, and the shipped face ----------

def png(width, height, channels, depth=8):
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    row = bytes((x * 37 + y * 11) & 0xFF for y in range(1) for x in range(width * channels * depth // 8))
    raw = b"".join(b"\0" + row for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bmp(width, height):
    row = bytes(range(width * 3)) + b"\0" * ((4 - width * 3 % 4) % 4)
    pixels = row * height
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def ppm(width, height):
    pixels = bytes(v for y in range(height) for x in range(width) for v in ((x * 32) & 255, (y * 32) & 255, 128))
    return b"P6\n%d %d\n255\n" % (width, height) + pixels


def jpegs():
    """Baseline, progressive and grey JPEGs, made by cjpeg (libjpeg-turbo-progs)
    when it is installed; otherwise the committed ones stay."""
    if not shutil.which("cjpeg"):
        return {}
    made = {}
    for name, options in (("baseline.jpg", ["-quality", "80"]), ("progressive.jpg", ["-progressive"]),
                          ("grey.jpg", ["-grayscale"])):
        made[name] = subprocess.run(["cjpeg", *options], input=ppm(8, 8), capture_output=True, check=True).stdout
    return made


def images():
    with open(os.path.join(ROOT, "assets", "faces", "face.png"), "rb") as face:
        shipped = face.read()
    return {
        "face.png": shipped,
        "grey.png": png(3, 2, 1),
        "grey-alpha.png": png(3, 2, 2),
        "rgb.png": png(5, 3, 3),
        "rgba.png": png(2, 2, 4),
        "grey16.png": png(2, 2, 1, 16),
        "rgb.bmp": bmp(3, 2),
        "rgb.ppm": ppm(4, 3),
        **jpegs(),
    }


def main():
    for name, data in PROTOCOL.items():
        write("protocol", name, data)
    write("protocol", "all", b"".join(PROTOCOL.values()))
    for name, data in VALUE_CODEC.items():
        write("value_codec", name, data)
    for name, data in WEB_TEXT.items():
        write("web_text", name, data)
    for name, data in avatar_files().items():
        write("avatar_files", name, data)
    for name, data in images().items():
        write("image_decode", name, data)


if __name__ == "__main__":
    main()
