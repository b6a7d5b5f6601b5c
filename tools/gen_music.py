#!/usr/bin/python3
"""Writes assets/sounds/music1.recipe, the title and kitchen music, from the score below.

A cheerful 16-bar tune at 120 beats a minute (32 s): a plucked melody over a walking bass
and soft triangle chords. Every note is a whole number of eighths (0.25 s = 11025 samples
at 44.1 kHz) and the last bar dies away, so the loop joins without a click.

    /usr/bin/python3 tools/gen_music.py      # then commit the recipe it wrote
"""

import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds",
                   "music1.recipe")
EIGHTH = 0.25  # seconds

CHORDS = {  # bar chord -> (bass root, bass fifth, chord tones)
    "C": ("C2", "G2", ("C4", "E4", "G4")),
    "Am": ("A1", "E2", ("A3", "C4", "E4")),
    "F": ("F1", "C2", ("F3", "A3", "C4")),
    "G": ("G1", "D2", ("G3", "B3", "D4")),
    "Em": ("E2", "B2", ("E3", "G3", "B3")),
}

# One bar per line: its chord and the melody as (note or None for a rest, eighths).
SCORE = [
    ("C", [("C5", 1), ("E5", 1), ("G5", 2), ("E5", 1), ("G5", 1), ("C6", 2)]),
    ("Am", [("A5", 2), ("G5", 1), ("E5", 1), ("C5", 2), ("E5", 2)]),
    ("F", [("F5", 1), ("A5", 1), ("C6", 2), ("A5", 1), ("F5", 1), ("A5", 2)]),
    ("G", [("G5", 2), ("B5", 1), ("D6", 1), ("B5", 2), ("G5", 2)]),
    ("C", [("E5", 1), ("G5", 1), ("C6", 2), ("D6", 1), ("C6", 1), ("G5", 2)]),
    ("Am", [("A5", 1), ("C6", 1), ("E6", 2), ("D6", 1), ("C6", 1), ("A5", 2)]),
    ("F", [("F5", 2), ("A5", 2), ("G5", 1), ("F5", 1), ("E5", 2)]),
    ("G", [("D5", 2), ("G5", 2), ("B4", 2), ("D5", 2)]),
    ("F", [("A5", 1), ("A5", 1), ("C6", 2), ("A5", 1), ("F5", 1), ("C5", 2)]),
    ("G", [("B4", 1), ("D5", 1), ("G5", 2), ("D5", 1), ("G5", 1), ("B5", 2)]),
    ("Em", [("E5", 2), ("G5", 2), ("B5", 2), ("G5", 2)]),
    ("Am", [("A5", 1), ("G5", 1), ("E5", 2), ("C5", 2), ("E5", 2)]),
    ("F", [("F5", 1), ("G5", 1), ("A5", 2), ("C6", 2), ("A5", 2)]),
    ("G", [("B5", 1), ("A5", 1), ("G5", 2), ("D5", 2), ("G5", 2)]),
    ("C", [("C6", 2), ("G5", 1), ("E5", 1), ("G5", 2), ("E5", 2)]),
    ("C", [("C5", 4), (None, 4)]),
]


def note(kind, pitch, eighths, release):
    length = eighths * EIGHTH
    if pitch is None:
        return f"synth {length:g} sine 0 vol 0"
    return f"synth {length:g} {kind} {pitch} fade q 0.004 {length:g} {min(release, length):g}"


def melody():
    parts = []
    for chord, bar in SCORE:
        assert sum(e for _, e in bar) == 8, f"bar on {chord} is not 8 eighths long"
        parts += [note("pluck", p, e, 0.08) for p, e in bar]
    return " : ".join(parts)


def bass():
    parts = []
    for chord, _ in SCORE[:-1]:
        root, fifth, _tones = CHORDS[chord]
        parts += [note("pluck", p, 2, 0.1) for p in (root, root, fifth, root)]
    parts += [note("pluck", CHORDS["C"][0], 4, 0.6), note("sine", None, 4, 0)]
    return " : ".join(parts)


def pads():
    parts = []
    for index, (chord, _) in enumerate(SCORE):
        a, b, c = CHORDS[chord][2]
        release = 1.2 if index == len(SCORE) - 1 else 0.3
        parts.append(f"synth 2 triangle {a} synth 2 triangle mix {b} synth 2 triangle mix {c} "
                     f"fade q 0.08 2 {release:g}")
    return " : ".join(parts)


def main():
    rate = "-n -r 44100 -c 1"
    lines = [
        "# music1: the game's background music, a 32 s loop (written by tools/gen_music.py)",
        f"{rate} {{t1}} {melody()}",
        f"{rate} {{t2}} {bass()} lowpass 700",
        f"{rate} {{t3}} {pads()} lowpass 2500",
        "-m -v 1 {t1} -v 0.9 {t2} -v 0.35 {t3} {out}",
    ]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
