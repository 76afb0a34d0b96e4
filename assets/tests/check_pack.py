#!/usr/bin/env python3
"""Checks a built asset pack against the game's asset list.

    check_pack.py --manifest assets/manifest.tsv --pack build/assets

Every listed file must be there and be what the list says: PNGs of the listed size, transparent
outside their shape (opaque for backgrounds), not blank; WAV and MP3 files that players accept;
particle property lists with sane numbers and a texture that exists; the story file as the story
screen reads it. Exits 1 naming each problem.
"""

import argparse
import base64
import gzip
import json
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

OPAQUE_SHAPES = {"bg", "loading"}
KINDS = ("picture", "sound", "particle", "story")


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.lstrip().startswith("#"):
                continue
            cols = [c for c in line.rstrip("\r\n").split("\t") if c]
            if len(cols) >= 2 and cols[0] in KINDS:
                entries.append((number, cols[0], cols[1], cols[2:]))
    return entries


def png_facts(data):
    """(width, height, colour type, first pixel's alpha, any non-zero pixel byte)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if head is None:
        raise ValueError("no IHDR")
    w, h, depth, ctype = head[0], head[1], head[2], head[3]
    raw = zlib.decompress(idat)
    stride = w * 4 + 1
    if depth != 8 or ctype != 6 or len(raw) != h * stride:
        raise ValueError(f"expected 8-bit RGBA, got depth {depth} colour type {ctype}")
    # Whatever the row filter, the first pixel of the first row is stored as it is.
    corner_alpha = raw[4]
    # Filtering maps an all-zero picture to zeros and anything else to something non-zero.
    visible = any(b for i, b in enumerate(raw) if i % stride)
    return w, h, ctype, corner_alpha, visible


def check_picture(path, fields):
    want = fields[0].split("x")
    w, h, _, corner, visible = png_facts(open(path, "rb").read())
    problems = []
    if [str(w), str(h)] != want:
        problems.append(f"is {w}x{h}, the list says {fields[0]}")
    shape, colour = fields[1], fields[2]
    if shape in OPAQUE_SHAPES and corner != 255:
        problems.append("a background must be opaque")
    if shape == "fill" and corner != (int(colour[7:9], 16) if len(colour) == 9 else 255):
        problems.append("a fill must have the listed alpha everywhere")
    if shape not in OPAQUE_SHAPES and shape != "fill" and corner != 0:
        problems.append("must be transparent outside its shape")
    if not visible:
        problems.append("is blank")
    return problems


def check_sound(path, name):
    data = open(path, "rb").read()
    if name.endswith(".wav"):
        if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            return ["is not a WAV file"]
        fmt = data.find(b"fmt ")
        audio, channels, rate = struct.unpack("<HHI", data[fmt + 8:fmt + 16])
        bits = struct.unpack("<H", data[fmt + 22:fmt + 24])[0]
        at = data.find(b"data")
        size = struct.unpack("<I", data[at + 4:at + 8])[0]
        seconds = size / (rate * channels * bits / 8)
        if audio != 1 or not 0.02 <= seconds <= 10:
            return [f"PCM {audio}, {seconds:.2f} s: expected PCM of 0.02 to 10 s"]
        return []
    # An MP3 starts with an ID3 tag or a frame header (11 sync bits set).
    if not (data[:3] == b"ID3" or (data[0] == 0xFF and data[1] & 0xE0 == 0xE0)) or len(data) < 400:
        return ["is not an MP3 file"]
    return []


def plist_dict(path):
    root = ET.parse(path).getroot()
    if root.tag != "plist" or len(root) != 1 or root[0].tag != "dict":
        raise ValueError("root is not <plist><dict>")
    items = list(root[0])
    if len(items) % 2:
        raise ValueError("a key without a value")
    out = {}
    for key, value in zip(items[0::2], items[1::2]):
        if key.tag != "key":
            raise ValueError(f"<{key.tag}> where a <key> belongs")
        if value.tag in ("real", "integer"):
            out[key.text] = float(value.text)
        elif value.tag == "string":
            out[key.text] = value.text or ""
        else:
            raise ValueError(f"<{value.tag}> is not a value the loader reads")
    return out


def check_particle(path, pictures):
    d = plist_dict(path)
    problems = []
    for key in ("maxParticles", "duration", "particleLifespan", "emitterType", "startParticleSize"):
        if not isinstance(d.get(key), float):
            problems.append(f"lacks {key}")
    if problems:
        return problems, False
    if d["maxParticles"] < 1 or d["particleLifespan"] <= 0 or d["emitterType"] not in (0, 1):
        problems.append("count, life or emitter type out of range")
    if not (d["duration"] == -1 or 0 < d["duration"] <= 1):
        problems.append(f"duration {d['duration']}: a burst must end within a second, or run forever (-1)")
    embedded = "textureImageData" in d
    if embedded:
        png = gzip.decompress(base64.b64decode(d["textureImageData"]))
        if png[:8] != b"\x89PNG\r\n\x1a\n":
            problems.append("embedded texture is not a gzip-compressed PNG")
    elif d.get("textureFileName") not in pictures:
        problems.append(f"texture {d.get('textureFileName')!r} is not a picture in the list")
    return problems, embedded


def check_story(path):
    story = json.loads(open(path, "rb").read().decode("utf-8"))
    if not isinstance(story, dict) or not isinstance(story.get("name"), str):
        return ["needs a \"name\" string"]
    say = story.get("say")
    if not isinstance(say, list) or not say or not all(isinstance(s, str) and s for s in say):
        return ["needs a \"say\" array of lines"]
    return []


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--pack", required=True)
    args = parser.parse_args(argv)
    entries = read_list(args.manifest)
    pictures = {name for _, kind, name, _ in entries if kind == "picture"}
    problems, embedded = [], 0
    for number, kind, name, fields in entries:
        path = os.path.join(args.pack, name)
        found = []
        if not os.path.isfile(path):
            found = ["is missing from the pack"]
        else:
            try:
                if kind == "picture":
                    found = check_picture(path, fields)
                elif kind == "sound":
                    found = check_sound(path, name)
                elif kind == "particle":
                    found, emb = check_particle(path, pictures)
                    embedded += emb
                else:
                    found = check_story(path)
            except (ValueError, OSError, zlib.error, ET.ParseError, json.JSONDecodeError, struct.error) as e:
                found = [f"cannot be read: {e}"]
        problems += [f"{args.manifest}:{number}: {name} {p}" for p in found]
    if not embedded and any(kind == "particle" for _, kind, _, _ in entries):
        problems.append("no particle file embeds its texture; the loader's embedded-texture path goes untried")
    for p in problems:
        print(p)
    print(f"check_pack: {len(entries)} assets checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
