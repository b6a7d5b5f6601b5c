#!/usr/bin/python3
"""Builds the game's asset folder from the sources in assets/.

    build_assets.py [--jobs N] [--force] SOURCE_DIR OUTPUT_DIR

SOURCE_DIR is the repository's assets/ folder (see assets/README.md):
  pictures/<name>.svg      -> <name>.png   (rsvg-convert, size from the SVG's width/height)
  particles/<name>.plist   -> <name>.plist (checked, then copied)
  sounds/<name>.recipe     -> <name>.mp3   (sox steps to WAV, mastered with headroom, lame -b 128)
  fonts/fonts.txt          -> the font files, their licences and fonts.txt (the alias file)

Every output is rebuilt only when it is older than its source or than this script, written
to a temporary file first and moved into place, so an interrupted build never leaves a
half-written file that looks fresh. The same sources always give the same bytes.
"""

import argparse
import concurrent.futures
import gzip
import os
import plistlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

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
    """Every (source, output, dependencies, builder) of the asset folder."""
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
    return jobs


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
        jobs = plan(os.path.abspath(args.source_dir), os.path.abspath(args.output_dir))
    except BuildError as exc:
        print(f"build_assets: error: {exc}", file=sys.stderr)
        return 1

    todo = [j for j in jobs if args.force or not up_to_date(j[1], j[2])]
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(builder, source, output): source
                   for source, output, _deps, builder in todo}
        for future in concurrent.futures.as_completed(futures):
            try:
                future.result()
            except BuildError as exc:
                failures.append(str(exc))
            except OSError as exc:
                failures.append(f"{futures[future]}: {exc}")
    for failure in sorted(failures):
        print(f"build_assets: error: {failure}", file=sys.stderr)
    print(f"build_assets: {len(todo) - len(failures)} built, {len(jobs) - len(todo)} up to date"
          f"{', %d failed' % len(failures) if failures else ''}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
