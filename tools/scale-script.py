#!/usr/bin/env python3
"""Scales a script written for the 1024 x 768 design to a smaller design resolution.

    python3 tools/scale-script.py IN OUT WxH

The phone frames of the display table play on a 568 x 320 (1136 x 640, 568 x 320) or 480 x 320
(960 x 640, 480 x 320) design, where the game places what it shows by the design's share of
1024 x 768: every coordinate is scaled by the same shares. A tool that stays a fixed number of
points from the finger whatever the design (the bath's) is marked by a comment line
"# offset X Y: ..." before its path: that path is scaled around the tool, not the finger, after
its first point (the touch that picks the tool up where it lies).
"""
import re
import sys


def main():
    if len(sys.argv) != 4 or not re.fullmatch(r"\d+x\d+", sys.argv[3]):
        sys.exit("usage: scale-script.py IN OUT WxH")
    width, height = (int(v) for v in sys.argv[3].split("x"))
    sx, sy = width / 1024, height / 768

    def at(x, y, off=(0.0, 0.0)):
        return "%.1f %.1f" % (sx * (float(x) + off[0]) - off[0], sy * (float(y) + off[1]) - off[1])

    out = []
    offset = None  # for the next path
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    for line in lines:
        words = line.split()
        if not words or words[0].startswith("#"):
            m = re.match(r"#\s*offset\s+(-?[\d.]+)\s+(-?[\d.]+):", line.strip())
            if m:
                offset = (float(m.group(1)), float(m.group(2)))
            out.append(line)
            continue
        cmd, args = words[0], words[1:]
        if cmd in ("tap", "down", "move", "up"):
            line = " ".join([cmd, at(args[0], args[1])] + args[2:])
        elif cmd == "drag":
            line = " ".join([cmd, at(args[0], args[1]), at(args[2], args[3])] + args[4:])
        elif cmd == "path":
            points = [at(args[i], args[i + 1], offset if offset and i > 1 else (0.0, 0.0))
                      for i in range(1, len(args) - 1, 2)]
            line = " ".join([cmd, args[0]] + points)
            offset = None
        out.append(line)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
