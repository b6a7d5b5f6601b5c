#!/ usr / bin / python3
"""Builds the game's asset folder from the sources in assets/.

    build_assets.py [--jobs N] [--force] SOURCE_DIR OUTPUT_DIR

SOURCE_DIR is the repository's assets/ folder (see assets/README.md):
  pictures/<name>.svg      -> <name>.png   (rsvg-convert, size from the SVG's width/height)
  particles/<name>.plist   -> <name>.plist (checked, then copied)
  sounds/<name>.recipe     -> <name>.mp3   (sox steps to WAV, mastered with headroom, lame -b 128)
  fonts/fonts.txt          -> the font files, their licences and fonts.txt (the alias file)
  pictures/pages/*.txt     -> page-<name>.png and pages.json (texture pages, after the pictures)

Every output is rebuilt only when it is older than its source or than this script, written
to a temporary file first and moved into place, so an interrupted build never leaves a
half-written file that looks fresh. The same sources always give the same bytes.
"""

import argparse
import concurrent.futures
import gzip
import json
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from PIL import Image, ImageFilter

SCRIPT = os.path.abspath(__file__)
# Mastering: effects and music are normalised to peaks that leave headroom, so that the
# music with two effects at once never clips in the mixer (0.224 + 2 x 0.316 = 0.86 of
# full scale, with room for the encoder's small overshoot).
EFFECT_PEAK_DB = "-10"  # dBFS
MUSIC_PEAK_DB = "-13"   # dBFS
MUSIC = {"music1.mp3"}  # the background music; every other sound is an effect
SAMPLE_RATE = "44100"


class BuildError(Exception):
    """A failure that names the source file it comes from."""

    def __init__(self, source, message):
        super().__init__(f"{source}: {message}")


def run(cmd, source, what):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        detail = (proc.stderr or proc.stdout).strip().splitlines()
        detail = detail[-1] if detail else f"exit code {proc.returncode}"
        raise BuildError(source, f"{what} failed: {detail}")


def up_to_date(output, sources):
    try:
        out_time = os.stat(output).st_mtime_ns
    except FileNotFoundError:
        return False
    return all(os.stat(s).st_mtime_ns < out_time for s in sources)


def temp_beside(path):
    """A temporary file in the output's folder, so that os.replace is atomic."""
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", suffix=os.path.splitext(path)[1],
                               dir=os.path.dirname(path))
    os.close(fd)
    return tmp


def replace_or_clean(tmp, output, work):
    try:
        work(tmp)
        os.replace(tmp, output)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


# ---------------------------------------------------------------- pictures

def svg_size(svg):
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as exc:
        raise BuildError(svg, f"not well-formed SVG ({exc})")
    if not root.tag.endswith("svg"):
        raise BuildError(svg, "root element is not <svg>")
    size = []
    for attr in ("width", "height"):
        value = root.get(attr, "")
        number = value[:-2] if value.endswith("px") else value
        try:
            size.append(int(number))
        except ValueError:
            raise BuildError(svg, f"{attr}=\"{value}\" must be a whole number of px")
    return size


def build_picture(svg, output):
    width, height = svg_size(svg)
    replace_or_clean(temp_beside(output), output, lambda tmp: run(
        ["rsvg-convert", "--format=png", f"--width={width}", f"--height={height}",
         "--output", tmp, svg], svg, "rsvg-convert"))


# ---------------------------------------------------------------- texture pages

PAGE_EDGE = 2048  # the largest texture every phone's GL takes
STEP, SHUFFLES = 8, 8  # the packer tries page widths STEP apart and SHUFFLES shuffled orders


ALONE = " or alone"  # after a picture in a pages file: other screens draw it from its own file
LATER = "-later"  # a page's name ends so when it holds what its screen shows only after it opens


def page_plan(pages_files, shipped_pictures):
    """Each screen's pages are a file of its own, named after the screen (JScreen1.txt).
    '[name]' lines start a page; each other line names a picture of it. A picture that
    several screens show may be in each of their pages. A page's screen is its name up
    to the first '-' ([JScreen1] and [JScreen1-later] both serve JScreen1). The pages, and
    the pictures marked ALONE: screens whose pages do not hold them read their own files."""
    pages = {}
    alone = set()
    for pages_file in pages_files:
        read_pages(pages_file, shipped_pictures, pages, alone)
    return pages, alone


def read_pages(pages_file, shipped_pictures, pages, alone):
    """Adds the pages of one screen's file to `pages` and `alone`."""
    screen = os.path.splitext(os.path.basename(pages_file))[0]
    current = None
    with open(pages_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.endswith(ALONE):
                line = line[:-len(ALONE)].strip()
                alone.add(line)
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1].strip()
                if not current or current in pages:
                    raise BuildError(pages_file, f"line {number}: page name \"{current}\" is empty or taken")
                if current.split("-")[0] != screen:
                    raise BuildError(pages_file, f"line {number}: page \"{current}\" is not a page of {screen}")
                pages[current] = []
            elif current is None:
                raise BuildError(pages_file, f"line {number}: a picture before the first [page]")
            elif line not in shipped_pictures:
                raise BuildError(pages_file, f"line {number}: \"{line}\" is not a picture we ship")
            elif line in pages[current]:
                raise BuildError(pages_file, f"line {number}: \"{line}\" is already in page {current}")
            else:
                pages[current].append(line)


ORDERS = (lambda w, h: (-h, -w), lambda w, h: (-w, -h), lambda w, h: (-w * h, -h),
          lambda w, h: (-max(w, h), -w * h))


def skyline_pack(cells, width, order):
    """In `order` (indices), each cell (see cell()) at the lowest spot on the skyline it
    fits (then leftmost): each cell's top-left corner and the page's size. A cell's side
    against the page's border leaves out what clamp-to-edge repeats there. A colour edge
    below or above a clear one is kept a texel apart, which the skyline knows for the tops
    and bottoms it meets; left and right the cells hold that texel themselves."""
    skyline = [(0, 0, width, False)]  # (x, y, length, whether a colour edge ends above y)
    spots = [None] * len(cells)
    for i in order:
        w, h, (clear_left, clear_top, clear_right, clear_bottom) = cells[i]
        best = None
        for start, (x, _, _, _) in enumerate(skyline):
            left = 0 if clear_left or x else 2
            if x + w - left - (0 if clear_right else 2) > width:
                break
            span = min(w - left, width - x)
            top, end, reach = 0, start, x
            while reach < x + span:
                top = max(top, skyline[end][1])
                reach += skyline[end][2]
                end += 1
            # What lies just above the cell: under a clear top no colour edge, also
            # diagonally; above a colour top nothing clear that reads it.
            first, last = (start - 1, end + 1) if clear_top else (start, end)
            if top and any(sy == top and colour == clear_top
                           for _, sy, _, colour in skyline[max(0, first):last]):
                top += 1
            tall = h if clear_top or top else h - 1
            if best is None or (top + tall, x) < (best[0] + best[2], best[1]):
                best = (top, x, tall, span, left)
        top, x, tall, span, left = best
        spots[i] = (x - left, top - (h - tall))
        kept = []
        for seg in skyline:  # cut the segments under the new cell away
            sx, sy, sl, colour = seg
            if sx + sl <= x or sx >= x + span:
                kept.append(seg)
                continue
            if sx < x:
                kept.append((sx, sy, x - sx, colour))
            if not kept or kept[-1][0] != x:
                kept.append((x, top + tall, span, not clear_bottom))
            if sx + sl > x + span:
                kept.append((x + span, sy, sx + sl - x - span, colour))
        skyline = []
        for seg in sorted(kept):
            last = skyline[-1] if skyline else None
            if last and last[1] == seg[1] and last[3] == seg[3] and last[0] + last[2] == seg[0]:
                skyline[-1] = (last[0], seg[1], last[2] + seg[2], seg[3])
            else:
                skyline.append(seg)
    used = max(x + w - (0 if c[2] else 2) for (x, _), (w, _, c) in zip(spots, cells))
    height = max(y + h - (0 if c[3] else 1) for (_, y), (_, h, c) in zip(spots, cells))
    return spots, used, height


def shuffled(order, seed):
    """The order with a third of its neighbours swapped, by a generator of our own so that
    every Python gives the same pages."""
    order = list(order)
    state = seed
    for _ in range(len(order) // 3):
        state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
        j = (state >> 33) % (len(order) - 1)
        order[j], order[j + 1] = order[j + 1], order[j]
    return order


def pack(cells):
    """The smallest page (by area) the skyline packs the cells into, trying every width in
    steps of STEP and a few orders: largest side, height, width or area first, and the
    height order a little shuffled, which now and then fills the gaps better."""
    orders = [sorted(range(len(cells)), key=lambda i: (*key(*cells[i][:2]), i)) for key in ORDERS]
    orders += [shuffled(orders[0], seed) for seed in range(SHUFFLES)]
    narrowest = max(w - (0 if c[0] else 2) - (0 if c[2] else 2) for w, _, c in cells)
    best = None
    for order in orders:
        for width in range(narrowest, PAGE_EDGE + 1, STEP):
            spots, used, height = skyline_pack(cells, width, order)
            if height <= PAGE_EDGE and (best is None or used * height < best[0] * best[1]):
                best = (used, height, spots)
    return best


def extruded(tile):
    """The tile with its edge texels repeated one texel outwards, so filtering at its border
    samples what clamp-to-edge gave the picture as a texture of its own."""
    w, h = tile.size
    out = Image.new("RGBA", (w + 2, h + 2))
    out.paste(tile, (1, 1))
    out.paste(tile.crop((0, 0, 1, h)), (0, 1))
    out.paste(tile.crop((w - 1, 0, w, h)), (w + 1, 1))
    out.paste(out.crop((0, 1, w + 2, 2)), (0, 0))
    out.paste(out.crop((0, h, w + 2, h + 1)), (0, h + 1))
    return out


def cell(part):
    """What a page stores of a picture's kept part: the cell, where the part lies in it and
    which of the part's sides (left, top, right, bottom) are clear. Filtering reads one
    texel around the part. Beside a clear side (a trimmed one) that texel must be clear
    too, and any clear texel will do: the clear side of a neighbour, empty page or, past
    the page's border, clamp-to-edge of a clear texel; so the cell stores nothing more
    there, and two neighbours' clear sides serve each other. Beside a side with colour the
    cell holds that side repeated outwards, and left and right then a clear texel, which
    neighbours may read (above and below, the packer leaves that texel where it is read)."""
    w, h = part.size
    alpha = part.getchannel("A")
    clear = tuple(alpha.crop(box).getbbox() is None
                  for box in ((0, 0, 1, h), (0, 0, w, 1), (w - 1, 0, w, h), (0, h - 1, w, h)))
    framed = Image.new("RGBA", (w + 4, h + 4))
    framed.paste(extruded(part), (1, 1))
    left, top = (2 if clear[0] else 0), (2 if clear[1] else 1)
    box = (left, top, w + 2 if clear[2] else w + 4, h + 2 if clear[3] else h + 3)
    return framed.crop(box), (2 - left, 2 - top), clear


MAX_MESH_BANDS, MAX_EDGES = 8, 64  # as the engine's kMaxMeshBands and its picture mesh
BAND_COST, MIN_OPAQUE = 128, 65536  # a band's cost in pixels; the least opaque middle split off


def mesh(image, min_opaque=MIN_OPAQUE):
    """Where a picture shows: parts [top, bottom, top left, top right, bottom left, bottom
    right, opaque] in bands of rows, around every texel that linear filtering can pull a
    non-clear texel into, each band cut in three columns that line up with the bands above
    and below, its middle opaque where every texel filtering reads there is. None when the
    whole rectangle does as well; one empty part when nothing shows. The same mesh as the
    engine makes for pictures it decodes itself."""
    w, h = image.size
    alpha = image.getchannel("A")
    shows = alpha.point(lambda a: 255 if a else 0).filter(ImageFilter.MaxFilter(3))
    solid = alpha.point(lambda a: 255 if a == 255 else 0).filter(ImageFilter.MinFilter(3))
    rows = []
    for y in range(h):
        box = shows.crop((0, y, w, y + 1)).getbbox()
        runs = [m.span() for m in re.finditer(rb"\xff+", solid.crop((0, y, w, y + 1)).tobytes())]
        longest = max(runs, key=lambda r: r[1] - r[0]) if runs else None
        rows.append(((box[0], box[2]) if box else None, longest))
    # Where colour reaches the picture's border, the whole picture's edge there is the edge
    # between drawn and not: a mesh edge along it must be that same edge, corner to corner,
    # or the rasteriser (snapping each corner apart) may put a pixel by it on the other
    # side. Down the sides that takes the whole height: the whole rectangle then.
    if alpha.crop((0, 0, 1, h)).getbbox() or alpha.crop((w - 1, 0, w, h)).getbbox():
        return None
    ink_top, ink_bottom = alpha.crop((0, 0, w, 1)).getbbox(), alpha.crop((0, h - 1, w, h)).getbbox()
    step = (h + MAX_EDGES - 1) // MAX_EDGES
    edges = list(range(0, h, step)) + [h]
    n = len(edges)
    span = {}
    for i in range(n - 1):
        lo, hi = None, None
        for j in range(i + 1, n):
            for y in range(edges[j - 1], edges[j]):
                if rows[y][0]:
                    lo = rows[y][0][0] if lo is None else min(lo, rows[y][0][0])
                    hi = rows[y][0][1] if hi is None else max(hi, rows[y][0][1])
            span[i, j] = (lo, hi) if lo is not None else None
    def band_area(i, j, s):
        # A band along a border with colour spans the picture's width there (see below), so
        # it pays for its wider end: thin such bands win.
        top = w if i == 0 and ink_top else s[1] - s[0]
        bottom = w if j == n - 1 and ink_bottom else s[1] - s[0]
        return (edges[j] - edges[i]) * (top + bottom) // 2
    none = float("inf")
    best = [[none] * n for _ in range(MAX_MESH_BANDS + 1)]
    came = [[0] * n for _ in range(MAX_MESH_BANDS + 1)]
    best[0][0] = 0
    for k in range(MAX_MESH_BANDS + 1):
        for j in range(1, n):
            for i in range(j):
                s = span[i, j]
                before = k if s is None else k - 1
                if before < 0 or best[before][i] == none:
                    continue
                a = best[before][i] + (0 if s is None else band_area(i, j, s))
                if a < best[k][j]:
                    best[k][j], came[k][j] = a, i
    bands = 0
    for k in range(1, MAX_MESH_BANDS + 1):
        cost = best[k][n - 1] + k * BAND_COST
        if best[k][n - 1] != none and (best[bands][n - 1] == none or
                                       cost < best[bands][n - 1] + bands * BAND_COST):
            bands = k
    if bands == 0:
        return [[0, 0, 0, 0, 0, 0, False]]
    chosen, j, k = [], n - 1, bands  # [y0, y1, shows, opaque or None], top to bottom
    while j > 0:
        i = came[k][j]
        if span[i, j]:
            y0, y1 = edges[i], edges[j]
            while not rows[y0][0]:  # rows where nothing shows at the band's ends are left out
                y0 += 1
            while not rows[y1 - 1][0]:
                y1 -= 1
            lo, hi = 0, w
            for y in range(y0, y1):
                run = rows[y][1]
                lo, hi = (max(lo, run[0]), min(hi, run[1])) if run else (0, 0)
                if hi <= lo:
                    break
            opaque = (lo, hi) if hi > lo and (hi - lo) * (y1 - y0) >= min_opaque else None
            chosen.append([y0, y1, span[i, j], opaque])
            k -= 1
        j = i
    chosen.reverse()
    # A band along a border with colour spans the picture's width there, so its middle
    # cannot be drawn apart.
    if ink_top:
        chosen[0][3] = None
    if ink_bottom:
        chosen[-1][3] = None
    # Bands that touch share their edge, corners and all, so that no pixel along it is drawn
    # twice or missed: a middle that cannot line up with its neighbour's is blended.
    touching = [i > 0 and chosen[i - 1][1] == chosen[i][0] for i in range(len(chosen))]
    for i in range(1, len(chosen)):
        a, b = chosen[i - 1], chosen[i]
        if touching[i] and a[3] and b[3] and max(a[3][0], b[3][0]) >= min(a[3][1], b[3][1]):
            smaller = a if (a[3][1] - a[3][0]) * (a[1] - a[0]) < (b[3][1] - b[3][0]) * (b[1] - b[0]) else b
            smaller[3] = None

    def edge(*bands):
        lo = min(b[2][0] for b in bands)
        hi = max(b[2][1] for b in bands)
        middles = [b[3] for b in bands if b[3]]
        if not middles:
            return (lo, hi, hi, hi)
        return (lo, max(m[0] for m in middles), min(m[1] for m in middles), hi)
    parts = []
    for i, b in enumerate(chosen):
        top = edge(b, chosen[i - 1]) if touching[i] else edge(b)
        bottom = edge(b, chosen[i + 1]) if i + 1 < len(chosen) and touching[i + 1] else edge(b)
        if i == 0 and ink_top:
            top = (0, w, w, w)
        if i + 1 == len(chosen) and ink_bottom:
            bottom = (0, w, w, w)
        for c in range(3):
            if top[c] == top[c + 1] and bottom[c] == bottom[c + 1]:
                continue
            opaque = c == 1 and b[3] is not None
            parts.append([b[0], b[1], top[c], top[c + 1], bottom[c], bottom[c + 1], opaque])
    return None if parts == [[0, h, 0, w, 0, w, False]] else parts


MAX_SOLID_BANDS, MIN_SOLID = 8, 1024  # as the engine's kMaxSolidBands and kMinSolid


def solid(image):
    """Where a picture covers whatever lies behind it: rectangles [top, bottom, left, right]
    of texels inside which every sample linear filtering takes is opaque (each texel, and
    its neighbours, opaque; the border texels left out, as a page may hold other texels
    beside them), one for each of up to eight equal bands of the rows that have any, each
    the longest run of its first row narrowed by those of the others. The same rectangles
    as the engine works out for pictures it decodes itself."""
    w, h = image.size
    opaque = image.getchannel("A").point(lambda a: 255 if a == 255 else 0).filter(ImageFilter.MinFilter(3))
    runs = []
    for y in range(h):
        row = bytearray(opaque.crop((0, y, w, y + 1)).tobytes())
        row[0] = row[-1] = 0
        found = [m.span() for m in re.finditer(rb"\xff+", bytes(row))] if 0 < y < h - 1 else []
        runs.append(max(found, key=lambda r: r[1] - r[0]) if found else None)
    rows = [y for y in range(h) if runs[y]]
    if not rows:
        return []
    first, count = rows[0], rows[-1] + 1 - rows[0]
    bands = min(MAX_SOLID_BANDS, count)
    out = []
    for k in range(bands):
        y0, y1 = first + count * k // bands, first + count * (k + 1) // bands
        lo, hi = 0, w
        for y in range(y0, y1):
            lo, hi = (max(lo, runs[y][0]), min(hi, runs[y][1])) if runs[y] else (0, 0)
        if hi > lo and (hi - lo) * (y1 - y0) >= MIN_SOLID:
            out.append([y0, y1, lo, hi])
    return out


def build_pages(pages_file, out_dir, pages, alone, shipped):
    """Each page holds its pictures without their clear margins (one clear texel kept, so
    filtering at the cut matches the picture's); pages.json tells where each one lies. A
    picture drawn alone elsewhere lists its own file among its places. The index also
    gives every shipped picture's mesh and where it is solid."""
    index = {"pages": {}, "pictures": {}}
    tiles = {}  # by picture: its cell and where the kept part lies in it
    for pictures in pages.values():
        for picture in pictures:
            if picture in tiles:
                continue
            with Image.open(os.path.join(out_dir, picture)) as im:
                image = im.convert("RGBA")
            w, h = image.size
            ink = image.getchannel("A").getbbox() or (0, 0, 1, 1)
            inner = (max(0, ink[0] - 1), max(0, ink[1] - 1), min(w, ink[2] + 1), min(h, ink[3] + 1))
            part = image.crop(inner)
            tiles[picture] = (*cell(part), extruded(part))
            index["pictures"][picture] = {
                "size": [w, h], "inner": [inner[0], inner[1], inner[2] - inner[0], inner[3] - inner[1]],
                "in": []}
    for name, pictures in pages.items():
        packed = pack([(*tiles[p][0].size, tiles[p][2]) for p in pictures])
        if packed is None:
            raise BuildError(pages_file, f"page {name} does not fit in {PAGE_EDGE}x{PAGE_EDGE}")
        width, height, spots = packed
        page = Image.new("RGBA", (width, height))
        file = f"page-{name}.png"
        for picture, (x, y) in zip(pictures, spots):
            image, (dx, dy), _, _ = tiles[picture]
            page.paste(image, (x, y))
            index["pictures"][picture]["in"].append({"page": file, "at": [x + dx, y + dy]})
        # What filtering reads of each picture, its kept part and one texel around it (the
        # page's edge texels repeated past its border, as clamp-to-edge does), must be what
        # it reads of the picture alone.
        border = extruded(page)
        for picture in pictures:
            x, y = index["pictures"][picture]["in"][-1]["at"]
            part = tiles[picture][3]
            if border.crop((x, y, x + part.width, y + part.height)).tobytes() != part.tobytes():
                raise BuildError(pages_file, f"page {name} mixes \"{picture}\" with its neighbours")
        index["pages"][file] = {"size": [width, height], "screen": name.split("-")[0]}
        if name.endswith(LATER):  # the engine readies it only once its screen shows alone
            index["pages"][file]["later"] = True
        output = os.path.join(out_dir, file)
        replace_or_clean(temp_beside(output), output, lambda tmp: page.save(tmp, "PNG"))
    output = os.path.join(out_dir, "pages.json")

    def write_index(tmp):
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(index, f, indent=1, sort_keys=True)
    for picture in sorted(alone):
        index["pictures"][picture]["in"].append({"page": picture})
    index["meshes"], index["solid"] = {}, {}
    for picture in sorted(shipped):
        with Image.open(os.path.join(out_dir, picture)) as im:
            rgba = im.convert("RGBA")
            parts, covers = mesh(rgba), solid(rgba)
        if parts:
            index["meshes"][picture] = parts
        if covers:
            index["solid"][picture] = covers
    replace_or_clean(temp_beside(output), output, write_index)


# ---------------------------------------------------------------- particles

def check_particle(plist, shipped_pictures):
    try:
        with open(plist, "rb") as f:
            desc = plistlib.load(f)
    except Exception as exc:  # plistlib raises several kinds for bad input
        raise BuildError(plist, f"not a readable property list ({exc})")
    if not isinstance(desc, dict):
        raise BuildError(plist, "the top element must be a <dict>")
    for key in ("maxParticles", "particleLifespan", "duration", "emitterType"):
        if not isinstance(desc.get(key), (int, float)):
            raise BuildError(plist, f"missing numeric key {key}")
    if desc["emitterType"] not in (0, 1):
        raise BuildError(plist, f"emitterType {desc['emitterType']} is neither 0 nor 1")
    texture = desc.get("textureFileName", "")
    if not desc.get("textureImageData") and texture not in shipped_pictures:
        raise BuildError(plist, f"textureFileName \"{texture}\" is not a picture we ship")


def build_particle(plist, output):
    replace_or_clean(temp_beside(output), output, lambda tmp: shutil.copyfile(plist, tmp))


# ---------------------------------------------------------------- sounds

def recipe_steps(recipe):
    """Each non-blank, non-comment line is one sox command line (without 'sox').
    {out} is the recipe's result, {t1}, {t2}, ... are scratch WAV files."""
    steps = []
    with open(recipe, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                steps.append((number, shlex.split(line)))
            except ValueError as exc:
                raise BuildError(recipe, f"line {number}: {exc}")
    if not steps:
        raise BuildError(recipe, "no sox command in the recipe")
    if "{out}" not in steps[-1][1]:
        raise BuildError(recipe, "the last command must write {out}")
    return steps


def build_sound(recipe, output):
    steps = recipe_steps(recipe)
    with tempfile.TemporaryDirectory(prefix="hdk-sound-") as scratch:
        def path(name):
            return os.path.join(scratch, name + ".wav")

        for number, args in steps:
            args = [a.format(out=path("out"), **{f"t{i}": path(f"t{i}") for i in range(1, 10)})
                    for a in args]
            run(["sox", "-R"] + args, recipe, f"sox (line {number})")
        run(["sox", "-R", path("out"), "-r", SAMPLE_RATE, "-b", "16", path("level"),
             "gain", "-n", MUSIC_PEAK_DB if os.path.basename(output) in MUSIC else EFFECT_PEAK_DB],
            recipe, "sox (normalising)")
        replace_or_clean(temp_beside(output), output, lambda tmp: run(
            ["lame", "--quiet", "-b", "128", "--noreplaygain", path("level"), tmp],
            recipe, "lame"))


# ---------------------------------------------------------------- fonts

def font_choices(choice_file):
    """Lines 'GameName = /system/font/file licence /system/licence/file'."""
    choices = []
    with open(choice_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, sep, rest = line.partition("=")
            words = rest.split()
            if not sep or len(words) != 3 or words[1] != "licence":
                raise BuildError(choice_file, f"line {number}: expected "
                                 "'NAME = FONT_FILE licence LICENCE_FILE'")
            for file in (words[0], words[2]):
                if not os.path.isfile(file):
                    raise BuildError(choice_file, f"line {number}: {file} is not installed "
                                     "(run tools/setup.sh)")
            choices.append((name.strip(), words[0], words[2]))
    return choices


def copy_licence(licence, tmp):
    opener = gzip.open if licence.endswith(".gz") else open
    with opener(licence, "rb") as src, open(tmp, "wb") as dst:
        shutil.copyfileobj(src, dst)


def font_jobs(choice_file, out_dir):
    jobs = []
    aliases = []
    for name, font, licence in font_choices(choice_file):
        shipped = os.path.basename(font)
        aliases.append(f"{name} = {shipped}\n")
        jobs.append((font, os.path.join(out_dir, shipped), [font],
                     lambda src, out: replace_or_clean(temp_beside(out), out,
                                                       lambda tmp: shutil.copyfile(src, tmp))))
        stem = os.path.splitext(shipped)[0]
        licence_out = os.path.join(out_dir, f"{stem}-LICENCE.txt")
        jobs.append((licence, licence_out, [licence],
                     lambda src, out: replace_or_clean(temp_beside(out), out,
                                                       lambda tmp: copy_licence(src, tmp))))
    alias_text = "".join(aliases)

    def write_aliases(_src, out):
        def work(tmp):
            with open(tmp, "w", encoding="utf-8") as f:
                f.write(alias_text)
        replace_or_clean(temp_beside(out), out, work)

    jobs.append((choice_file, os.path.join(out_dir, "fonts.txt"), [choice_file], write_aliases))
    return jobs


# ---------------------------------------------------------------- driver

def list_sources(folder, suffix):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if n.endswith(suffix) and not n.startswith("."))


def plan(src_dir, out_dir):
    """Every (source, output, dependencies, builder) of the asset folder, and the texture
    pages' job, which runs once the pictures are made (None without pages files)."""
    jobs = []
    outputs = {}

    def add(source, output, deps, builder):
        name = os.path.basename(output)
        if name in outputs:
            raise BuildError(source, f"{name} is also made from {outputs[name]}")
        outputs[name] = source
        jobs.append((source, output, deps + [SCRIPT], builder))

    svgs = list_sources(os.path.join(src_dir, "pictures"), ".svg")
    for svg in svgs:
        stem = os.path.basename(svg)[:-4]
        add(svg, os.path.join(out_dir, stem + ".png"), [svg], build_picture)
    shipped = {os.path.basename(s)[:-4] + ".png" for s in svgs}

    for plist in list_sources(os.path.join(src_dir, "particles"), ".plist"):
        check_particle(plist, shipped)
        add(plist, os.path.join(out_dir, os.path.basename(plist)), [plist], build_particle)

    for recipe in list_sources(os.path.join(src_dir, "sounds"), ".recipe"):
        stem = os.path.basename(recipe)[:-7]
        add(recipe, os.path.join(out_dir, stem + ".mp3"), [recipe], build_sound)

    choice_file = os.path.join(src_dir, "fonts", "fonts.txt")
    if os.path.isfile(choice_file):
        for source, output, deps, builder in font_jobs(choice_file, out_dir):
            add(source, output, deps, builder)

    pages_dir = os.path.join(src_dir, "pictures", "pages")
    pages_files = list_sources(pages_dir, ".txt")
    if not pages_files:
        return jobs, None
    pages, alone = page_plan(pages_files, shipped)
    # The index holds every picture's mesh, so it follows every picture; and the folder
    # too: a screen's file taken out changes the pages.
    inputs = sorted(os.path.join(out_dir, p) for p in shipped)
    return jobs, (pages_dir, os.path.join(out_dir, "pages.json"), [pages_dir] + pages_files + [SCRIPT] + inputs,
                  lambda src, out: build_pages(src, os.path.dirname(out), pages, alone, shipped))


def run_jobs(jobs, workers):
    """Runs the builders in parallel; the failures, each naming its source."""
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        futures = {pool.submit(builder, source, output): source
                   for source, output, _deps, builder in jobs}
        for future in concurrent.futures.as_completed(futures):
            try:
                future.result()
            except BuildError as exc:
                failures.append(str(exc))
            except OSError as exc:
                failures.append(f"{futures[future]}: {exc}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir")
    parser.add_argument("output_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--force", action="store_true", help="rebuild everything")
    args = parser.parse_args()

    for tool in ("rsvg-convert", "sox", "lame"):
        if shutil.which(tool) is None:
            print(f"build_assets: error: {tool} is not installed (run tools/setup.sh)",
                  file=sys.stderr)
            return 1
    os.makedirs(args.output_dir, exist_ok=True)
    try:
        jobs, pages = plan(os.path.abspath(args.source_dir), os.path.abspath(args.output_dir))
    except BuildError as exc:
        print(f"build_assets: error: {exc}", file=sys.stderr)
        return 1

    todo = [j for j in jobs if args.force or not up_to_date(j[1], j[2])]
    failures = run_jobs(todo, args.jobs)
    if pages:
        jobs.append(pages)
        # Pages are cut from the pictures, so they wait for them (and for their mending).
        if failures:
            failures.append(f"{pages[0]}: not packed while pictures fail")
        elif args.force or not up_to_date(pages[1], pages[2]):
            todo.append(pages)
            failures += run_jobs([pages], 1)
    for failure in sorted(failures):
        print(f"build_assets: error: {failure}", file=sys.stderr)
    print(f"build_assets: {len(todo) - len(failures)} built, {len(jobs) - len(todo)} up to date"
          f"{', %d failed' % len(failures) if failures else ''}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
