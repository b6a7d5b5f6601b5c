#!/usr/bin/python3
"""Draws one PNG of every picture in the asset folder, each with its name under it.

    contact_sheet.py [--cell PX] [--columns N] [--match TEXT] ASSET_DIR OUTPUT.png

Pictures are scaled down (never up) to fit their cell, over a checkerboard so that
transparent parts show; the size in points is written after the name.
"""

import argparse
import math
import os
import sys

import cairo

LABEL_H = 34
PAD = 10


def checkerboard(ctx, x, y, w, h, square=12):
    ctx.save()
    ctx.rectangle(x, y, w, h)
    ctx.clip()
    for row in range(int(math.ceil(h / square))):
        for col in range(int(math.ceil(w / square))):
            ctx.set_source_rgb(*((0.93, 0.93, 0.93) if (row + col) % 2 else (0.82, 0.82, 0.82)))
            ctx.rectangle(x + col * square, y + row * square, square, square)
            ctx.fill()
    ctx.restore()


def label(ctx, text, x, y, width, size):
    ctx.set_font_size(size)
    extents = ctx.text_extents(text)
    if extents.width > width:  # shrink long names rather than letting them overlap
        ctx.set_font_size(size * width / extents.width)
        extents = ctx.text_extents(text)
    ctx.move_to(x + (width - extents.width) / 2 - extents.x_bearing, y)
    ctx.show_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("asset_dir")
    parser.add_argument("output")
    parser.add_argument("--cell", type=int, default=200, help="cell size in pixels")
    parser.add_argument("--columns", type=int, default=10)
    parser.add_argument("--match", default="", help="only pictures whose name contains this")
    args = parser.parse_args()

    names = sorted((n for n in os.listdir(args.asset_dir)
                    if n.endswith(".png") and args.match in n), key=str.lower)
    if not names:
        print(f"contact_sheet: error: no pictures in {args.asset_dir}", file=sys.stderr)
        return 1
    columns = min(args.columns, len(names))
    rows = int(math.ceil(len(names) / columns))
    cell_w, cell_h = args.cell + PAD, args.cell + LABEL_H + PAD
    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, columns * cell_w + PAD, rows * cell_h + PAD)
    ctx = cairo.Context(sheet)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    ctx.select_font_face("Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)

    for index, name in enumerate(names):
        x = PAD + (index % columns) * cell_w
        y = PAD + (index // columns) * cell_h
        try:
            picture = cairo.ImageSurface.create_from_png(os.path.join(args.asset_dir, name))
        except (cairo.Error, MemoryError) as exc:
            print(f"contact_sheet: error: {name}: {exc}", file=sys.stderr)
            return 1
        w, h = picture.get_width(), picture.get_height()
        scale = min(1.0, args.cell / w, args.cell / h)
        dw, dh = w * scale, h * scale
        px, py = x + (args.cell - dw) / 2, y + (args.cell - dh) / 2
        checkerboard(ctx, px, py, dw, dh)
        ctx.save()
        ctx.translate(px, py)
        ctx.scale(scale, scale)
        ctx.set_source_surface(picture, 0, 0)
        ctx.paint()
        ctx.restore()
        ctx.set_source_rgb(0.1, 0.1, 0.1)
        label(ctx, name[:-4], x, y + args.cell + 15, args.cell, 13)
        ctx.set_source_rgb(0.45, 0.45, 0.45)
        label(ctx, f"{w} x {h}", x, y + args.cell + 30, args.cell, 11)

    sheet.write_to_png(args.output)
    print(f"contact_sheet: {len(names)} pictures -> {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
