#!/usr/bin/env python3
"""Tests of the pack generator: stable output, clean-up of dropped names, and rejected lines.

    test_assetgen.py --generator PATH --font TTF --lame PROGRAM --espeak PROGRAM
"""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LIST = os.path.join(HERE, "fixture", "generator.tsv")
TOOLS = None


def generate(manifest, out):
    return subprocess.run([TOOLS.generator, "--manifest", manifest, "--out", out, "--font", TOOLS.font,
                           "--lame", TOOLS.lame, "--espeak", TOOLS.espeak, "--jobs", "2"],
                          capture_output=True, text=True)


def write(folder, name, lines):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return path


class Generator(unittest.TestCase):
    def test_same_list_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            for out in (a, b):
                result = generate(LIST, out)
                self.assertEqual(result.returncode, 0, result.stderr)
            names = sorted(os.listdir(a))
            self.assertEqual(names, sorted(os.listdir(b)))
            self.assertIn("Label with spaces.png", names)
            match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
            self.assertEqual((mismatch, errors), ([], []))
            check = subprocess.run([sys.executable, os.path.join(HERE, "check_pack.py"), "--manifest", LIST, "--pack", a],
                                   capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout)

    def test_dropped_names_are_removed_and_other_files_kept(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "pack")
            first = write(tmp, "first.tsv", ["story\ta.json\tA\tone", "story\tb.json\tB\ttwo"])
            second = write(tmp, "second.tsv", ["story\ta.json\tA\tone"])
            self.assertEqual(generate(first, out).returncode, 0)
            write(out, "someone-elses.txt", ["kept"])
            self.assertEqual(generate(second, out).returncode, 0)
            self.assertEqual(sorted(n for n in os.listdir(out) if not n.startswith(".")), ["a.json", "someone-elses.txt"])

    def test_malformed_lines_are_named(self):
        good = "story\tok.json\tA\tone"
        cases = [
            "drawing\tx.png\t10x10\trect\t#ffffff\tx",        # unknown kind
            "story\tok.json\tB\ttwo",                          # listed twice
            "picture\tsub/x.png\t10x10\trect\t#ffffff\tx",    # the pack is flat
            "picture\tx.png\t10by10\trect\t#ffffff\tx",
            "picture\tx.png\t10y10x5\trect\t#ffffff\tx",
            "picture\tx.png\t0x10\trect\t#ffffff\tx",
            "picture\tx.png\t10x10\tblob\t#ffffff\tx",
            "picture\tx.png\t10x10\trect\twhite\tx",
            "picture\tx.png\t10x10\trect\t#ffffff\tx\tnokey",
            "picture\tx.png\t10x10\trect\t#ffffff\ta;b",       # would split the build's name list
            "sound\tx.mp3\ttone:loud:1",
            "sound\tx.ogg\ttone:440:0.1",
            "particle\tx.plist\tcomet\ttexture=x.png",
            "particle\tx.plist\tsparks\ttexture=nothing.png",
            "particle\tx.plist\tsparks\tembed=ok.json",        # not a picture
            "particle\tx.plist\tsparks\tspeed=fast\ttexture=y.png",
            "story\tx.json\tonly a speaker",
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for bad in cases:
                with self.subTest(line=bad):
                    manifest = write(tmp, "list.tsv", [good, bad, "picture\ty.png\t8x8\tdot\t#ff0000\t-"])
                    result = generate(manifest, os.path.join(tmp, "pack"))
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertRegex(result.stderr, r"(list\.tsv:2:|line 2:)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for flag in ("--generator", "--font", "--lame", "--espeak"):
        parser.add_argument(flag, required=True)
    TOOLS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
