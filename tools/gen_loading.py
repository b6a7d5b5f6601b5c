#!/usr/bin/python3
"""Writes the loading screen's letter and timer pictures into assets/pictures/.

The loading word BRATWURST is split over eight letter pictures (zone_loading_bg1..8); the
screen shows the fourth picture again as the ninth letter, which is why the word's 4th
and 9th letters are both T. The timer (zone_loading_timer1..8) is a round pan-clock whose
sausage hand moves on by one eighth per frame.

    /usr/bin/python3 tools/gen_loading.py      # then commit the SVGs it wrote
"""

import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "pictures")
INK = "#3a2418"
COLOURS = ["#ff9a2e", "#ffcf3a", "#6cbf3c", "#e05a3e", "#5bb8e6", "#ff9a2e", "#ffcf3a", "#6cbf3c"]

# Each letter is drawn as thick strokes on a 90 x 120 canvas (y down).
STROKES = {
    "B": "M24 18 V102 M24 18 H50 C 76 18 76 58 50 58 H24 M24 58 H54 C 82 58 82 102 54 102 H24",
    "R": "M24 102 V18 H50 C 78 18 78 60 50 60 H24 M46 60 L70 102",
    "A": "M14 102 L45 18 L76 102 M26 72 H64",
    "T": "M12 18 H78 M45 18 V102",
    "W": "M14 18 L27 102 L45 50 L63 102 L76 18",
    "U": "M20 18 V72 C 20 110 70 110 70 72 V18",
    "S": "M70 30 C 60 12 22 12 22 36 C 22 60 70 56 70 82 C 70 108 28 110 18 90",
}
WORD = "BRATWURS"  # pictures 1..8; the screen repeats picture 4 (T) as the last letter


def letter_svg(index, letter):
    path = STROKES[letter]
    colour = COLOURS[index - 1]
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="90" height="120" viewBox="0 0 90 120">
  <!-- loading word, letter {index}: {letter} (written by tools/gen_loading.py) -->
  <path d="{path}" fill="none" stroke="{INK}" stroke-width="26" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="{path}" fill="none" stroke="{colour}" stroke-width="16" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="{path}" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" stroke-linejoin="round" opacity="0.55" transform="translate(-2 -3)"/>
</svg>
"""


def timer_svg(frame):
    angle = (frame - 1) * 45
    ticks = []
    for k in range(8):
        a = math.radians(k * 45 - 90)
        x, y = 60 + 38 * math.cos(a), 60 + 38 * math.sin(a)
        fill = "#ffcf3a" if k < frame else "#f3e3c8"
        ticks.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="8" fill="{fill}" stroke="{INK}" stroke-width="3"/>')
    dots = "\n    ".join(ticks)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">
  <!-- loading timer, frame {frame} of 8 (written by tools/gen_loading.py) -->
  <circle cx="62" cy="63" r="54" fill="{INK}" opacity="0.25"/>
  <circle cx="60" cy="60" r="54" fill="#e05a3e" stroke="{INK}" stroke-width="5"/>
  <circle cx="60" cy="60" r="46" fill="#fbf6ee"/>
  <g>
    {dots}
  </g>
  <g transform="rotate({angle} 60 60)">
    <rect x="53" y="24" width="14" height="40" rx="7" fill="#b8482c" stroke="{INK}" stroke-width="4"/>
    <rect x="56" y="29" width="4" height="24" rx="2" fill="#e4806a"/>
  </g>
  <circle cx="60" cy="60" r="7" fill="{INK}"/>
</svg>
"""


def main():
    for index, letter in enumerate(WORD, 1):
        with open(os.path.join(OUT, f"zone_loading_bg{index}.svg"), "w", encoding="utf-8") as f:
            f.write(letter_svg(index, letter))
    for frame in range(1, 9):
        with open(os.path.join(OUT, f"zone_loading_timer{frame}.svg"), "w", encoding="utf-8") as f:
            f.write(timer_svg(frame))


if __name__ == "__main__":
    main()
