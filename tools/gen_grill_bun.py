#!/usr/bin/env python3
"""Writes the grilled-bun pictures into assets/pictures/: the same bun at three points of
the grilling (raw, after the first turn, after the second turn).  Each turn toasts the bun
darker and burns the grill bars in deeper.  Its output is committed.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'pictures')

# frame number: (crust, highlight, shadow, grill-mark colour or None, mark opacity)
FRAMES = {
    1: ('#f0c27e', '#fbe2b4', '#d39a55', None, 0),
    5: ('#d9893b', '#f3b866', '#b0642a', '#6e3a16', 0.6),
    6: ('#b56a2a', '#d98f48', '#874716', '#3f1e0a', 0.9),
}


def bun(crust, light, shade, mark, mark_opacity):
    marks = ''
    if mark:
        marks = ''.join('<path d="M%d,22 l-14,40" stroke="%s" stroke-width="7" stroke-linecap="round" opacity="%.1f"/>'
                        % (x, mark, mark_opacity) for x in (40, 64, 88, 112))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="136" height="80" viewBox="0 0 136 80">\n'
        '  <!-- Bun on the grill; darker and more striped with each turn. -->\n'
        '  <path d="M10,44 C8,18 38,8 68,8 C98,8 128,18 126,44 C126,64 100,74 68,74 C36,74 10,64 10,44 Z" '
        'fill="%s" stroke="#3a2418" stroke-width="5" stroke-linejoin="round"/>\n'
        '  <path d="M18,52 C30,66 50,70 68,70 C90,70 108,66 120,50 C116,64 96,72 68,72 C42,72 24,66 18,52 Z" fill="%s"/>\n'
        '  <g>%s</g>\n'
        '  <path d="M26,24 C38,15 56,13 76,14 C58,18 42,22 32,30 C26,32 22,28 26,24 Z" fill="%s"/>\n'
        '</svg>\n' % (crust, shade, marks, light))


for n, look in FRAMES.items():
    with open(os.path.join(OUT, 'bread_grill_ani%d.svg' % n), 'w') as f:
        f.write(bun(*look))
