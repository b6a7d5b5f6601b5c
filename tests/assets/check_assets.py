#!/usr/bin/python3
"""Checks the built asset folder against the names the game uses and the layout it needs.

1. Every name in the expected list (the screens not yet written) and every asset name
   written as a string literal in the game's sources exists in the asset folder; a font
   name may also resolve through the alias file fonts.txt.
2. Every shipped file is readable as what its name says: PNG pictures decode, particle
   descriptions parse and name a texture we ship, MP3s start with an MP3 frame.
3. The layout rules (layout.txt) hold for the pictures: children land on their parents,
   backgrounds cover the screen, buttons fit their spacing.
All problems are listed, then the script exits non-zero if there was any.
"""

import argparse
import os
import plistlib
import re
import shlex
import sys

import cairo

SCREEN_W, SCREEN_H = 1136, 640
ASSET_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*\.(?:png|plist|mp3|otf|ttf))"')


class Assets:
    def __init__(self, folder):
        self.folder = folder
        self.files = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        self.aliases = {}
        alias_file = os.path.join(folder, "fonts.txt")
        if os.path.isfile(alias_file):
            with open(alias_file, encoding="utf-8") as f:
                for line in f:
                    name, sep, target = line.partition("=")
                    if sep:
                        self.aliases[name.strip()] = target.strip()
        self._pictures = {}

    def resolves(self, name):
        return name in self.files or self.aliases.get(name) in self.files

    def picture(self, name):
        """The decoded picture (a cairo surface), or None if it is missing."""
        if name not in self._pictures:
            path = os.path.join(self.folder, name)
            self._pictures[name] = (cairo.ImageSurface.create_from_png(path)
                                    if os.path.isfile(path) else None)
        return self._pictures[name]


def alpha_at(surface, x, y):
    """Alpha of the pixel at (x, y), y measured up from the bottom as in the game."""
    px, py = int(x), surface.get_height() - 1 - int(y)
    if not (0 <= px < surface.get_width() and 0 <= py < surface.get_height()):
        return 0
    data = surface.get_data()
    return data[py * surface.get_stride() + px * 4 + 3]  # ARGB32, little-endian


def opaque_share(surface):
    data = surface.get_data()
    stride, w, h = surface.get_stride(), surface.get_width(), surface.get_height()
    opaque = sum(1 for y in range(0, h, 2) for x in range(0, w, 2)
                 if data[y * stride + x * 4 + 3] == 255)
    return opaque / (((h + 1) // 2) * ((w + 1) // 2))


# ------------------------------------------------------------- names

def names_from_game(game_dir):
    """Asset names written as string literals in the game's sources, with their origin."""
    found = {}
    for root, _dirs, files in os.walk(game_dir):
        for file in sorted(files):
            if not file.endswith((".cpp", ".hpp", ".h")):
                continue
            path = os.path.join(root, file)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    for name in ASSET_LITERAL.findall(line):
                        found.setdefault(name, f"{os.path.relpath(path, game_dir)}:{number}")
    return found


def check_names(assets, expected, game_names):
    problems = []
    for name in expected:
        if not assets.resolves(name):
            problems.append(f"missing {name!r} (expected list)")
    for name, origin in sorted(game_names.items()):
        if "%d" in name:
            if not assets.resolves(name.replace("%d", "1", 1)):
                problems.append(f"missing {name.replace('%d', '1', 1)!r} "
                                f"(first of {name!r}, game/{origin})")
        elif "%" not in name and not assets.resolves(name):
            problems.append(f"missing {name!r} (game/{origin})")
    return problems


# ------------------------------------------------------------- contents

def check_contents(assets):
    problems = []
    for name in sorted(assets.files):
        path = os.path.join(assets.folder, name)
        try:
            if name.endswith(".png"):
                assets.picture(name)
            elif name.endswith(".plist"):
                with open(path, "rb") as f:
                    desc = plistlib.load(f)
                texture = desc.get("textureFileName", "")
                if not desc.get("textureImageData") and texture not in assets.files:
                    problems.append(f"{name}: texture {texture!r} is not in the asset folder")
                if desc.get("duration", 0) != -1 and desc.get("duration", 0) > 10:
                    problems.append(f"{name}: a burst of {desc['duration']} s is too long")
            elif name.endswith(".mp3"):
                with open(path, "rb") as f:
                    head = f.read(3)
                if head != b"ID3" and not (head[0] == 0xFF and head[1] & 0xE0 == 0xE0):
                    problems.append(f"{name}: does not start with an MP3 frame")
        except Exception as exc:  # any decoder error is a broken asset
            problems.append(f"{name}: unreadable ({exc})")
    for name, target in sorted(assets.aliases.items()):
        if target not in assets.files:
            problems.append(f"fonts.txt: {name} = {target}, but {target} is not shipped")
    return problems


# ------------------------------------------------------------- layout

def point(text):
    x, y = text.split(",")
    return float(x), float(y)


def bbox(surface, centre, scale=(1.0, 1.0)):
    w, h = surface.get_width() * scale[0], surface.get_height() * scale[1]
    return centre[0] - w / 2, centre[1] - h / 2, centre[0] + w / 2, centre[1] + h / 2


def placed(assets, words, i):
    """Reads 'NAME' or 'NAME at X,Y' from words[i:]; returns (name, point or None, next i)."""
    name = words[i]
    if i + 1 < len(words) and words[i + 1] == "at":
        return name, point(words[i + 2]), i + 3
    return name, None, i + 1


def check_rule(assets, words):
    """One layout rule; returns a problem text or None."""
    kind = words[0]
    if kind in ("on", "over"):
        child, at, i = placed(assets, words, 1)
        parent, parent_at, _ = placed(assets, words, i)
        cs, ps = assets.picture(child), assets.picture(parent)
        if cs is None or ps is None:
            return f"cannot check: {child if cs is None else parent} is missing"
        # Without a parent position the child's point is in the parent's own space.
        origin = (0.0, 0.0) if parent_at is None else (
            parent_at[0] - ps.get_width() / 2, parent_at[1] - ps.get_height() / 2)
        local = (at[0] - origin[0], at[1] - origin[1])
        if alpha_at(ps, *local) == 0:
            return f"{child} at {at} is not over the drawn part of {parent}"
        if kind == "on":
            x0, y0, x1, y1 = bbox(cs, local)
            if x0 < -0.5 or y0 < -0.5 or x1 > ps.get_width() + 0.5 or y1 > ps.get_height() + 0.5:
                return f"{child} at {at} ({cs.get_width()}x{cs.get_height()}) sticks out of {parent}"
        return None
    name = words[1]
    surface = assets.picture(name)
    if surface is None:
        return f"cannot check: {name} is missing"
    w, h = surface.get_width(), surface.get_height()
    if kind == "size":
        want = tuple(int(v) for v in words[2].split("x"))
        return None if (w, h) == want else f"{name} is {w}x{h}, needs {words[2]}"
    if kind == "same":
        other = assets.picture(words[2])
        if other is None:
            return f"cannot check: {words[2]} is missing"
        ow, oh = other.get_width(), other.get_height()
        return None if (w, h) == (ow, oh) else f"{name} is {w}x{h} but {words[2]} is {ow}x{oh}"
    if kind == "max":
        mw, mh = (int(v) for v in words[2].split("x"))
        return None if w <= mw and h <= mh else f"{name} is {w}x{h}, at most {words[2]} fits"
    if kind == "covers":
        at = point(words[3])
        scale = point(words[5]) if len(words) > 5 else (1.0, 1.0)
        x0, y0, x1, y1 = bbox(surface, at, scale)
        if x0 > 0 or y0 > 0 or x1 < SCREEN_W or y1 < SCREEN_H:
            return f"{name} at {at} scaled {scale} leaves part of the screen uncovered"
        if opaque_share(surface) < 0.99:
            return f"{name} is a background but is not opaque"
        return None
    if kind == "solid":
        share = opaque_share(surface)
        if alpha_at(surface, w / 2, h / 2) != 255 or share < 0.5:
            return f"{name} must be an opaque blob (only {share:.0%} opaque)"
        return None
    if kind == "film":
        most = float(words[2].rstrip("%")) / 100
        x0, y0 = w // 4, h // 4
        alphas = [alpha_at(surface, x, y) for y in range(y0, h - y0) for x in range(x0, w - x0)]
        mean = sum(alphas) / (255 * len(alphas))
        return None if mean <= most else f"{name} is {mean:.0%} opaque over its middle; what lies under it needs at most {words[2]}"
    if kind == "ring":
        if alpha_at(surface, w / 2, h / 2) != 0 or alpha_at(surface, w / 2, h * 0.9) == 0:
            return f"{name} must be a ring: open in the middle, drawn near its edge"
        return None
    return f"unknown rule {kind!r}"


def check_layout(assets, layout_file):
    problems = []
    with open(layout_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = shlex.split(line, comments=True)
            if not words:
                continue
            try:
                problem = check_rule(assets, words)
            except (IndexError, ValueError) as exc:
                problem = f"malformed rule ({exc})"
            if problem:
                problems.append(f"layout.txt:{number}: {problem}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--game", required=True)
    args = parser.parse_args()

    assets = Assets(args.assets)
    if not assets.files:
        print(f"FAIL: no asset folder at {args.assets} (build the 'assets' target)")
        return 1
    with open(args.expected, encoding="utf-8") as f:
        expected = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    game_names = names_from_game(args.game) if os.path.isdir(args.game) else {}

    sections = [("names", check_names(assets, expected, game_names)),
                ("contents", check_contents(assets)),
                ("layout", check_layout(assets, args.layout))]
    failed = 0
    for title, problems in sections:
        for problem in problems:
            print(f"FAIL [{title}] {problem}")
        failed += bool(problems)
        print(f"{title}: {'ok' if not problems else f'{len(problems)} problem(s)'}")
    print(f"checked {len(expected)} expected names, {len(game_names)} names from game sources, "
          f"{len(assets.files)} shipped files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
