#!/ usr / bin / python3
"""The asset build's texture pages, on pictures made up for it: every picture, wherever
pages.json puts it, filters in its page as it does alone. A picture's quads are cut to its
stored part (`inner`), so filtering reads that part and one texel around it, past a
texture's border the border texel again (clamp-to-edge); those texels must be the same in
the page as in the picture.

    pages_test.py TOOLS_DIR
"""

import json
import os
import random
import shutil
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.dirname(__file__))
import build_assets  # noqa: E402


def read(image, x, y):
    """The texel filtering reads at (x, y), clamped to the image."""
    return image.getpixel((min(max(x, 0), image.width - 1), min(max(y, 0), image.height - 1)))


def picture(rng):
    """A picture whose colour reaches or stops short of each side, with holes and stray
    texels, so that its stored part has clear sides and sides with colour."""
    w, h = rng.randint(3, 40), rng.randint(3, 40)
    image = Image.new("RGBA", (w, h))
    margins = [rng.choice((0, 0, 1, 2, 5)) for _ in range(4)]
    x0, y0 = min(margins[0], w - 1), min(margins[1], h - 1)
    x1, y1 = max(x0 + 1, w - margins[2]), max(y0 + 1, h - margins[3])
    for y in range(y0, y1):
        for x in range(x0, x1):
            if rng.random() < 0.85:
                image.putpixel((x, y), (rng.randrange(256), rng.randrange(256), rng.randrange(256),
                                        rng.randrange(1, 256)))
    return image


class Pages(unittest.TestCase):
    def build(self, plan, alone=()):
        """Builds the pages of `plan` (page name -> pictures) from made-up pictures: the
        pictures, the index and the folder."""
        folder = tempfile.mkdtemp(prefix="hdk-pages-")
        self.addCleanup(shutil.rmtree, folder)
        rng = random.Random(7)
        pictures = {}
        for names in plan.values():
            for name in names:
                if name not in pictures:
                    pictures[name] = picture(rng)
                    pictures[name].save(os.path.join(folder, name))
        build_assets.build_pages("pages", folder, plan, set(alone), set(pictures))
        with open(os.path.join(folder, "pages.json"), encoding="utf-8") as f:
            return pictures, json.load(f), folder

    def test_every_picture_filters_in_its_page_as_alone(self):
        names = [f"p{i}.png" for i in range(60)]
        plan = {"A": names[:40], "A-later": names[35:], "B": names[::3]}
        pictures, index, folder = self.build(plan)
        for name, image in pictures.items():
            entry = index["pictures"][name]
            self.assertEqual(entry["size"], list(image.size), name)
            ix, iy, iw, ih = entry["inner"]
            ink = image.getchannel("A").getbbox()
            self.assertTrue(ix <= ink[0] and iy <= ink[1] and ink[2] <= ix + iw and ink[3] <= iy + ih,
                            f"{name}: colour outside its stored part")
            self.assertEqual(len(entry["in"]), sum(name in p for p in plan.values()), name)
            for place in entry["in"]:
                page = Image.open(os.path.join(folder, place["page"])).convert("RGBA")
                self.assertEqual(list(page.size), index["pages"][place["page"]]["size"])
                ax, ay = place["at"]
                for y in range(-1, ih + 1):
                    for x in range(-1, iw + 1):
                        self.assertEqual(read(page, ax + x, ay + y), read(image, ix + x, iy + y),
                                         f"{name} in {place['page']} at {x}, {y} of its part")

    def test_each_mesh_covers_what_filtering_shows_and_is_opaque_only_where_all_of_it_is(self):
        names = [f"p{i}.png" for i in range(40)]
        pictures, index, _ = self.build({"A": names})
        clear, disc = Image.new("RGBA", (30, 20)), Image.new("RGBA", (120, 90))
        for y in range(90):
            for x in range(120):
                d = ((x - 60) ** 2 / 57 ** 2 + (y - 45) ** 2 / 42 ** 2) ** 0.5
                if d < 1 and (x, y) != (30, 45):  # a disc with a soft rim and a hole
                    disc.putpixel((x, y), (200, 100, 50, 255 if d < 0.9 else 128))
        cases = [(n, pictures[n], index["meshes"].get(n)) for n in names]
#The disc's opaque middle is small: let a small one go apart.
        cases += [("clear", clear, build_assets.mesh(clear)),
                  ("disc", disc, build_assets.mesh(disc, min_opaque=1024))]
        self.assertEqual(cases[-2][2], [[0, 0, 0, 0, 0, 0, False]], "nothing to draw")
        self.assertTrue(any(p[6] for p in cases[-1][2]), "the disc's middle is opaque")
        for name, image, parts in cases:
            w, h = image.size
            parts = parts or [[0, h, 0, w, 0, w, False]]
            self.assertLessEqual(len(parts), 3 * build_assets.MAX_MESH_BANDS, name)

            def inside(px, py, part):
                top, bottom, tl, tr, bl, br, _ = part
                if not top <= py <= bottom or top == bottom:
                    return False
                f = (py - top) / (bottom - top)
                return tl + (bl - tl) * f <= px <= tr + (br - tr) * f

            def around(x, y):
                return [read(image, x + dx, y + dy)[3] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
            for y in range(h):
                for x in range(w):
                    near = around(x, y)
                    corners = ((0.01, 0.01), (0.99, 0.01), (0.5, 0.5), (0.01, 0.99), (0.99, 0.99))
                    points = [(x + fx, y + fy) for fx, fy in corners]
                    for px, py in points:
                        holders = [p for p in parts if inside(px, py, p)]
                        if any(near):
                            self.assertTrue(holders, f"{name}: texel {x}, {y} shows and is left out")
                        if any(p[6] for p in holders):
                            self.assertEqual(min(near), 255, f"{name}: texel {x}, {y} is drawn unblended")

    def test_where_a_picture_is_solid_every_texel_filtering_reads_is_opaque(self):
        names = [f"p{i}.png" for i in range(40)]
        pictures, index, _ = self.build({"A": names})
        disc = Image.new("RGBA", (240, 180))
        for y in range(180):
            for x in range(240):
                d = ((x - 120) ** 2 / 114 ** 2 + (y - 90) ** 2 / 84 ** 2) ** 0.5
                if d < 1 and (x, y) != (60, 90):  # a disc with a soft rim and a hole
                    disc.putpixel((x, y), (200, 100, 50, 255 if d < 0.9 else 128))
        cases = [(n, pictures[n], index["solid"].get(n, [])) for n in names]
        cases += [("disc", disc, build_assets.solid(disc)), ("clear", Image.new("RGBA", (30, 20)), [])]
        self.assertEqual(build_assets.solid(cases[-1][1]), [], "a clear picture is solid nowhere")
        self.assertGreater(sum((b - t) * (r - l) for t, b, l, r in cases[-2][2]), 0.6 * 3.14 * 102 * 75,
                           "most of the disc's opaque middle is known solid")
        for name, image, rects in cases:
            w, h = image.size
            self.assertLessEqual(len(rects), build_assets.MAX_SOLID_BANDS, name)
            for top, bottom, left, right in rects:
                self.assertTrue(0 < left < right < w and 0 < top < bottom < h, f"{name}: {top, bottom, left, right}")
                self.assertGreaterEqual((bottom - top) * (right - left), build_assets.MIN_SOLID, name)
                for y in range(top - 1, bottom + 1):
                    for x in range(left - 1, right + 1):
                        self.assertEqual(read(image, x, y)[3], 255, f"{name}: texel {x}, {y} by a solid part")

    def test_a_picture_drawn_alone_elsewhere_lists_its_own_file(self):
        _, index, _ = self.build({"A": ["bg.png", "a.png"], "B": ["b.png"]}, alone=["bg.png"])
        self.assertEqual([p["page"] for p in index["pictures"]["bg.png"]["in"]], ["page-A.png", "bg.png"])
        self.assertEqual([p["page"] for p in index["pictures"]["a.png"]["in"]], ["page-A.png"])

    def plan_of(self, files):
        """The plan read from screens' files (file name -> text)."""
        folder = tempfile.mkdtemp(prefix="hdk-plan-")
        self.addCleanup(shutil.rmtree, folder)
        paths = []
        for name, text in files.items():
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "w", encoding="utf-8") as f:
                f.write(text)
        return build_assets.page_plan(paths, {"bg.png", "a.png"})

    def test_the_marker_after_a_picture_in_the_plan(self):
        pages, alone = self.plan_of({"A.txt": "# a comment\n[A]\nbg.png or alone\na.png\n[A-later]\nbg.png\n",
                                     "B.txt": "[B]\na.png\n"})
        self.assertEqual(pages, {"A": ["bg.png", "a.png"], "A-later": ["bg.png"], "B": ["a.png"]})
        self.assertEqual(alone, {"bg.png"})

    def test_a_screen_file_holds_only_pages_of_its_screen(self):
        for text in ("[B]\na.png\n", "[AB-later]\na.png\n"):
            with self.assertRaises(build_assets.BuildError) as caught:
                self.plan_of({"A.txt": text})
            self.assertIn("is not a page of A", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
