#!/usr/bin/env python3
"""Unit tests of the trace checker that every scenario relies on."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_trace as ct  # noqa: E402

TRACE = [
    {"t": 0.0, "ev": "scene", "name": "LoadingScreen", "fade": 0},
    {"t": 3.1, "ev": "scene", "name": "MainScreen", "fade": 0},
    {"t": 3.1, "ev": "music", "file": "music1.mp3", "loop": True},
    {"t": 8.0, "ev": "effect", "file": "tap sound.mp3", "loop": False, "id": 1},
    {"t": 8.0, "ev": "host", "method": "showNativeAlert", "args": ["Alert", "Are you sure?", "NO", "YES", ""]},
    {"t": 9.0, "ev": "scene", "name": "LoadingScreen", "fade": 1},
    {"t": 9.5, "ev": "dump", "root": {"type": "Scene", "children": [
        {"type": "Sprite", "image": "Play icon.png", "x": 514.004, "y": 213, "visible": True}]}},
]


def failures(*lines):
    exps = [ct.Expectation(i + 1, line) for i, line in enumerate(lines)]
    return ct.check(TRACE, exps)


class CheckTraceTest(unittest.TestCase):
    def test_events_in_order_with_fields_and_times(self):
        self.assertEqual(failures("@0 scene name=LoadingScreen",
                                  "@3.1 scene name=MainScreen fade=0",
                                  "+0 music file=music1.mp3 loop=true",
                                  "+4.5..5.5 effect 'file=tap sound.mp3'",
                                  "+1 scene name=LoadingScreen fade=1"), [])

    def test_order_matters(self):
        self.assertTrue(failures("music file=music1.mp3", "scene name=MainScreen"))

    def test_time_windows(self):
        self.assertTrue(failures("@3.5 scene name=MainScreen"))
        self.assertTrue(failures("scene name=MainScreen", "+0.5..2 effect"))
        self.assertEqual(failures("@3.05..3.15 scene name=MainScreen"), [])

    def test_values(self):
        self.assertEqual(failures('host \'args=["Alert","Are you sure?","NO","YES",""]\''), [])
        self.assertTrue(failures('host \'args=["Alert","Are you sure?","NO","YES"]\''))
        self.assertEqual(failures("host method~^show"), [])
        self.assertTrue(failures("music loop=false"))
        self.assertTrue(failures("scene fade=true"))  # a number is no boolean

    def test_exclusions_between_and_to_the_end(self):
        self.assertEqual(failures("scene name=MainScreen", "!effect", "music"), [])
        self.assertTrue(failures("scene name=MainScreen", "!music", "effect"))
        self.assertTrue(failures("scene name=MainScreen fade=0", "!scene"))
        self.assertEqual(failures("scene fade=1", "!scene"), [])
        self.assertTrue(failures("!host"))

    def test_dump_nodes_anywhere_in_the_tree(self):
        self.assertEqual(failures("dump 'image=Play icon.png' x=514 y=213 visible=true"), [])
        self.assertTrue(failures("dump 'image=Play icon.png' x=600"))
        self.assertEqual(failures("dump 'image=Play icon.png' x=600+-90"), [])
        self.assertEqual(failures("dump type=Scene | 'image=Play icon.png' y=213"), [])
        self.assertTrue(failures("dump type=Scene | 'image=Play icon.png' y=300"))

    def test_malformed_lines_are_named(self):
        with self.assertRaisesRegex(ct.ExpectError, "line 1"):
            ct.Expectation(1, "scene name")
        with self.assertRaisesRegex(ct.ExpectError, "line 4"):
            ct.Expectation(4, "@3.1")

    def test_trace_file_errors(self):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write('{"t": 0, "ev": "scene"}\nnot json\n')
        try:
            with self.assertRaisesRegex(ct.ExpectError, "trace line 2"):
                ct.load_trace(f.name)
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
