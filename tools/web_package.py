#!/usr/bin/python3
"""Makes the browser page's folder a web app (run by the web build after the link).

    web_package.py WEB_DIR --sw SW_SOURCE [--assets ASSET_DIR]

With --assets: the built assets in packs (packs/*.data, listed in packs.json), and the
page's icons and its "turn your phone" picture, drawn from the game's own pictures
(icons/, turn-phone.png). Always: files.json, every file of the page with its size and
SHA-256 (the page checks each download against it; its version names the build) and the
packs, and sw.js, the service worker SW_SOURCE with that list in front, so that a new
build is a new worker. Run again on a changed folder, it seals that folder as a new build;
on a relink of unchanged sources, as the same build.
"""

import argparse
import base64
import gzip
import hashlib
import json
import os
import sys

from PIL import Image, ImageDraw

OUTLINE = (58, 36, 25, 255)   # the pictures' dark brown outline
CREAM = (255, 229, 173, 255)  # the title's wall
WOOD = (201, 138, 75, 255)    # the title's table
HOT_DOG = "Main_Hot Dog.png"
# What browsers ask of an installable page: 192 and 512 (and a maskable one), Apple's
# 180 for the home screen, 32 for the tab.
ICON_SIZES = (32, 180, 192, 512)
# Files of the folder that are not part of the page (packs.json goes into files.json).
NOT_PAGE = {"files.json", "sw.js", "packs.json"}
# The assets in the order the game needs them, each pack with the screens it is the last
# one needed for: the page starts the game once the first has arrived and fetches the
# others meanwhile; a screen waits behind the loading screen until its packs are there,
# and a screen that no pack names (the level selection, whose every level may come next)
# until all are. The first holds what the loading screen draws, the second what the title
# shows and plays (and the dialog the page may show over it); the last, all the rest.
PACKS = (
    ("boot", ["LoadingScreen"], ["pages.json", "zone_loading_bg.png", "page-LoadingScreen.png"]),
    ("title", ["MainScreen"], ["page-MainScreen.png", "page-MainScreen-later.png", "Main_SCreen_BG.png",
                               "bgparttttt.plist", "New_Event_Complete.plist", "music1.mp3", "entry_sfx.mp3",
                               "particle 1.mp3", "tap sound.mp3", "fonts.txt", "ComicNeue-Bold.otf",
                               "host_dialog.png", "host_button.png", "host_button_other.png"]),
    ("kitchen", [], None),
)
# What gzip makes smaller (pictures and sounds are compressed already), sent gzipped by the
# bundled server (tools/web_serve.js) from a NAME.gz beside each.
GZIPPED = (".html", ".js", ".css", ".json", ".webmanifest", ".wasm", ".data")


def fitted(picture, width):
    h = round(picture.height * width / picture.width)
    return picture.resize((width, h), Image.LANCZOS)


def icon(hot_dog, size, maskable):
    """The title's hot dog on a cream disc (maskable: on a full square, inside the safe circle)."""
    scale = 4  # drawn large and scaled down, for smooth edges
    big = size * scale
    im = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    if maskable:
        d.rectangle((0, 0, big, big), fill=CREAM)
        d.rectangle((0, big * 0.62, big, big), fill=WOOD)
        width = big * 0.62
    else:
        line = max(scale, big // 24)
        d.ellipse((line // 2, line // 2, big - line // 2, big - line // 2), fill=CREAM, outline=OUTLINE, width=line)
        d.chord((line // 2, line // 2, big - line // 2, big - line // 2), 30, 150, fill=WOOD, outline=OUTLINE, width=line)
        width = big * 0.84
    dog = fitted(hot_dog, int(width))
    im.alpha_composite(dog, ((big - dog.width) // 2, (big - dog.height) // 2))
    return im.resize((size, size), Image.LANCZOS)


def turn_phone(hot_dog):
    """A phone turning from upright to lying, the hot dog on its screen, in the pictures' style."""
    w, h = 600, 600
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    line = 12

    def phone(box):
        x0, y0, x1, y1 = box
        d.rounded_rectangle(box, radius=36, fill=(70, 74, 88, 255), outline=OUTLINE, width=line)
        inset = 28
        d.rounded_rectangle((x0 + inset, y0 + inset, x1 - inset, y1 - inset), radius=12, fill=CREAM,
                            outline=OUTLINE, width=line // 2)
        return (x0 + inset, y0 + inset, x1 - inset, y1 - inset)

    # The upright phone, faded: the way not to hold it.
    ghost = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    gd = ImageDraw.Draw(ghost)
    gd.rounded_rectangle((60, 40, 250, 380), radius=36, outline=(58, 36, 25, 110), width=line)
    im.alpha_composite(ghost)
    # The arrow from upright to lying.
    d.arc((120, 80, 520, 480), 290, 350, fill=OUTLINE, width=line + 8)
    d.arc((120, 80, 520, 480), 290, 350, fill=(240, 180, 60, 255), width=line)
    d.polygon([(498, 188), (538, 250), (462, 246)], fill=(240, 180, 60, 255), outline=OUTLINE)
    # The phone lying down, the game's hot dog on it.
    screen = phone((110, 300, 550, 540))
    d.rectangle((screen[0] + 6, screen[1] + (screen[3] - screen[1]) * 0.62, screen[2] - 6, screen[3] - 6), fill=WOOD)
    dog = fitted(hot_dog, int((screen[2] - screen[0]) * 0.7))
    im.alpha_composite(dog, ((screen[0] + screen[2] - dog.width) // 2, (screen[1] + screen[3] - dog.height) // 2))
    return im


def write_png(im, path):
    tmp = path + ".tmp"
    im.save(tmp, "PNG", optimize=True)
    os.replace(tmp, path)


def pictures(assets, web):
    hot_dog = Image.open(os.path.join(assets, HOT_DOG)).convert("RGBA")
    os.makedirs(os.path.join(web, "icons"), exist_ok=True)
    for size in ICON_SIZES:
        write_png(icon(hot_dog, size, False), os.path.join(web, "icons", f"icon-{size}.png"))
    write_png(icon(hot_dog, 512, True), os.path.join(web, "icons", "maskable-512.png"))
    write_png(turn_phone(hot_dog), os.path.join(web, "turn-phone.png"))


def write_atomically(path, body):
    with open(path + ".tmp", "wb") as f:
        f.write(body)
    os.replace(path + ".tmp", path)


def packs(assets, web):
    """Each pack the named assets' bytes one after another, in the order packs.json lists them."""
    names = sorted(os.path.relpath(os.path.join(root, n), assets).replace(os.sep, "/")
                   for root, _, ns in os.walk(assets) for n in ns)
    left = set(names)
    folder = os.path.join(web, "packs")
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):  # an earlier build's packs
        os.remove(os.path.join(folder, old))
    for old in ("hotdog.data", "hotdog.data.gz"):  # the one data file of builds before packs
        if os.path.exists(os.path.join(web, old)):
            os.remove(os.path.join(web, old))
    listed = []
    for name, screens, wanted in PACKS:
        if wanted is None:
            wanted = [n for n in names if n in left]
        missing = [n for n in wanted if n not in left]
        if missing:
            sys.exit(f"web_package: pack {name}: no such asset (or in an earlier pack): {', '.join(missing)}")
        left -= set(wanted)
        body, contents = bytearray(), []
        for n in wanted:
            with open(os.path.join(assets, n), "rb") as f:
                part = f.read()
            body += part
            contents.append([n, len(part)])
        write_atomically(os.path.join(folder, name + ".data"), bytes(body))
        listed.append({"file": f"packs/{name}.data", "screens": screens, "contents": contents})
    write_atomically(os.path.join(web, "packs.json"), json.dumps(listed, indent=1).encode() + b"\n")


def seal(web, sw_source):
    files = {}
    for root, dirs, names in os.walk(web):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, web).replace(os.sep, "/")
            if rel in NOT_PAGE or name.endswith((".tmp", ".gz")):
                continue
            with open(path, "rb") as f:
                body = f.read()
            files[rel] = {"size": len(body), "sha256": base64.b64encode(hashlib.sha256(body).digest()).decode()}
    listing = json.dumps(files, sort_keys=True, separators=(",", ":"))
    build = {"version": hashlib.sha256(listing.encode()).hexdigest()[:16], "files": files}
    with open(os.path.join(web, "packs.json"), encoding="utf-8") as f:
        build["packs"] = json.load(f)
    text = json.dumps(build, sort_keys=True, separators=(",", ":"))
    with open(sw_source, encoding="utf-8") as f:
        worker = f.read()
    for name, body in (("files.json", text + "\n"), ("sw.js", f"self.HDK_BUILD = {text};\n" + worker)):
        tmp = os.path.join(web, name + ".tmp")
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(body)
        os.replace(tmp, os.path.join(web, name))
    for rel in list(files) + list(NOT_PAGE):
        if rel.endswith(GZIPPED):
            squeeze(os.path.join(web, rel))
    return build["version"]


def squeeze(path):
    """NAME.gz beside NAME, the same bytes every time (no name or time inside)."""
    with open(path, "rb") as f:
        body = gzip.compress(f.read(), compresslevel=9, mtime=0)
    with open(path + ".gz.tmp", "wb") as f:
        f.write(body)
    os.replace(path + ".gz.tmp", path + ".gz")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("web")
    p.add_argument("--sw", required=True)
    p.add_argument("--assets")
    a = p.parse_args()
    if a.assets:
        packs(a.assets, a.web)
        pictures(a.assets, a.web)
    print(f"web_package: build {seal(a.web, a.sw)}")


if __name__ == "__main__":
    sys.exit(main())
