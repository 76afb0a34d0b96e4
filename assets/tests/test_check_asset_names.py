#!/usr/bin/env python3
"""Tests of check_asset_names.py: literal reading, name matching and the command on a fixture."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_asset_names.py")
FIXTURE = os.path.join(HERE, "fixture")
sys.path.insert(0, os.path.join(HERE, ".."))
import check_asset_names as checker  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)


class StringLiterals(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('a = "x.png";', [(1, "x.png")]),
            ('// "c.png"\n"d.png"', [(2, "d.png")]),
            ('/* "a.png"\n */ "l.png"', [(2, "l.png")]),
            ("char q = '\"'; \"e.png\"", [(1, "e.png")]),
            ("char q = '\\''; \"f.png\"", [(1, "f.png")]),
            ('"Care_View_" "Snot.png"', [(1, "Care_View_Snot.png")]),
            ('"a"\n  "b.png"', [(1, "ab.png")]),
            ('R"x(q".png)x" "r"', [(1, 'q".pngr')]),
            ('u8"u.png", L"w.png"', [(1, "u.png"), (1, "w.png")]),
            ("int n = 1'000'000; \"n.png\"", [(1, "n.png")]),
            ('"say \\"hi\\".png"', [(1, 'say "hi".png')]),
            ('"text\\x2ejson"', [(1, "text.json")]),
            ('f(1.5e-3, "g.png")', [(1, "g.png")]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(checker.string_literals(source), expected)


class NameMatching(unittest.TestCase):
    names = {"zintaro_1.png", "zintaro_47.png", "Dressup_Cap 8_Use.png", "Tap.mp3"}

    def test_cases(self):
        cases = [
            ("Tap.mp3", True),
            ("tap.mp3", False),              # names are case-sensitive
            ("zintaro_%d.png", True),
            ("zintaro_%i.png", True),
            ("Dressup_Cap %d_Use.png", True),
            ("Dressup_Cap%d_Use.png", False),  # the space is part of the name
            ("Language_%d.png", False),
            ("zintaro_%d.mp3", False),
            ("%s.mp3", True),
        ]
        for value, listed in cases:
            with self.subTest(value=value):
                pattern = checker.name_pattern(value)
                found = value in self.names if pattern is None else any(pattern.fullmatch(n) for n in self.names)
                self.assertEqual(found, listed)


class BuiltNames(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('f("zintaro_" + std::to_string(i) + ".png");', "zintaro_….png"),
            ('f(std::string("a_") + n + "_" + k + ".mp3");', "a_…_….mp3"),
            ('f(path + std::to_string(i) + ".wav");', "…….wav"),
            ('name += ".plist";', "….plist"),
            ('out << "Cap " << i << "_Use.png";', "…Cap …_Use.png"),
            ('f(1, "plain.png");', "plain.png"),
            ('x = a ? "on.png" : "off.png";', "off.png"),
        ]
        for source, shown in cases:
            with self.subTest(source=source):
                self.assertEqual([use[1] for use in checker.asset_uses(source)][-1], shown)


class Command(unittest.TestCase):
    def test_fixture_reports_exactly_the_missing_names(self):
        result = run("--manifest", os.path.join(FIXTURE, "manifest.tsv"), os.path.join(FIXTURE, "Classes"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        expected = set()
        for rel, find, shown in [
                ("screens/Title.cpp", "Bath_View_Soapp.png", "Bath_View_Soapp.png"),
                ("screens/Title.cpp", "Language_title_%d.png", "Language_title_%d.png"),
                ("screens/Title.cpp", "After_Separator.png", "After_Separator.png"),
                ("screens/Title.cpp", "Dresup_Cap", "Dresup_Cap …_Use.png"),
                ("screens/Title.cpp", "zintaroo_", "zintaroo_….png"),
                ("activities/Bath.h", "Raw_Name.png", "Raw_Name.png"),
                ("activities/Bath.h", "Shout.PNG", "Shout.PNG")]:
            path = os.path.join(FIXTURE, "Classes", rel)
            with open(path) as f:
                line = next(i for i, text in enumerate(f, 1) if find in text)
            expected.add(f"{path}:{line}: \"{shown}\"")
        reported = {l.split(" matches")[0].split(" is not")[0] for l in result.stdout.splitlines() if ': "' in l}
        self.assertEqual(reported, expected)
        self.assertIn("17 asset names checked, 7 missing", result.stdout)

    def test_empty_and_missing_folders(self):
        manifest = os.path.join(FIXTURE, "manifest.tsv")
        with tempfile.TemporaryDirectory() as empty:
            result = run("--manifest", manifest, empty)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(run("--manifest", manifest, os.path.join(empty, "none")).returncode, 2)


if __name__ == "__main__":
    unittest.main()
