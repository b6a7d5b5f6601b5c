#!/usr/bin/env python3
"""Writes the vegetable pictures of the frying station and the filling station into
assets/pictures/: the three pan layers at each stage of frying, the finished mix, the salt,
the mix lying in the roll and the three bowls of chopped raw vegetables.

Each vegetable keeps its pieces in the same places from stage to stage, so a stir shows
the same pieces getting softer (more curled, thinner) and browner.  Run it after changing
the look; its output is committed.
"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'pictures')
INK = '#3a2418'

# raw colour, cooked colour, highlight; per vegetable
VEG = {
    'red_capsicum': ('#d8362b', '#a8421c', '#f57a68'),
    'capsicum': ('#4f9e32', '#6b7a22', '#8fd068'),
    'onion': ('#f4e8f0', '#e0a24a', '#ffffff'),
}


def mix(a, b, t):
    pa = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    pb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return '#%02x%02x%02x' % tuple(round(x + (y - x) * t) for x, y in zip(pa, pb))


def pieces(seed, count, cx, cy, rx, ry):
    """Piece places inside an ellipse: (x, y, angle, length)."""
    rnd = random.Random(seed)
    out = []
    while len(out) < count:
        x, y = rnd.uniform(-1, 1), rnd.uniform(-1, 1)
        if x * x + y * y > 1:
            continue
        out.append((cx + x * rx, cy + y * ry, rnd.uniform(0, 360), rnd.uniform(0.8, 1.15)))
    return out


def strip(x, y, ang, size, veg, t):
    """One chopped strip (capsicum) or onion crescent at cooking stage t (0 raw .. 1 fried)."""
    raw, cooked, light = VEG[veg]
    fill = mix(raw, cooked, t)
    hi = mix(light, cooked, t * 0.7)
    bend = 10 + 14 * t                     # softened pieces curl
    half = (24 - 4 * t) * size
    width = (13 - 3 * t) if veg != 'onion' else (10 - 2 * t)
    if veg == 'onion':
        bend += 8
    d = 'M%.1f,0 Q0,%.1f %.1f,0' % (-half, -bend, half)
    g = ['<g transform="translate(%.1f,%.1f) rotate(%.0f)">' % (x, y, ang),
         '<path d="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round"/>' % (d, INK, width + 9),
         '<path d="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round"/>' % (d, fill, width),
         '<path d="M%.1f,%.1f Q0,%.1f %.1f,%.1f" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" opacity="0.8"/>'
         % (-half * 0.6, -width * 0.25, -bend - width * 0.25, half * 0.5, -width * 0.25, hi)]
    if t > 0.3:                            # browned spots from the pan
        g.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" opacity="0.7"/>'
                 % (half * 0.35, -bend * 0.45, 2 + 2 * t, mix(cooked, '#5a2a10', 0.5)))
    g.append('</g>')
    return ''.join(g)


def svg(w, h, comment, body, defs=''):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s  %s\n</svg>\n' % (w, h, w, h, comment, ('  <defs>%s</defs>\n' % defs) if defs else '', body))


def write(name, text):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write(text)


SEEDS = {'red_capsicum': 11, 'capsicum': 23, 'onion': 37}
PAN = (100, 100, 64, 64)                   # pan layers: 200 x 200, over the pan's frying surface


def layer(veg, t, places):
    return ''.join(strip(x, y, a, s, veg, t) for x, y, a, s in places)


def main():
    stages = {'red_capsicum': 4, 'capsicum': 4, 'onion': 3}
    cook = [0.0, 0.3, 0.6, 0.9]
    for veg, n in stages.items():
        places = pieces(SEEDS[veg], 13, *PAN)
        for s in range(n):
            write('I_%s_mix1_%d' % (veg, s),
                  svg(200, 200, '%s in the pan, frying stage %d of %d' % (veg.replace('_', ' '), s, n - 1),
                      '<g>%s</g>' % layer(veg, cook[s], places)))

    # the stirred mix that replaces the three layers: everything fried and glossy
    body = ''.join(layer(v, 1.0, pieces(SEEDS[v] + 100, 15, *PAN)) for v in ('onion', 'capsicum', 'red_capsicum'))
    gloss = ''.join('<ellipse cx="%.0f" cy="%.0f" rx="7" ry="3.5" fill="#fff6c8" opacity="0.55"/>' % (x, y)
                    for x, y, _, _ in pieces(5, 7, 100, 100, 70, 70))
    write('I_spoon_vegetable_extra', svg(200, 200, 'the stirred vegetable mix, fried golden', body + gloss))

    # salt over the mix: small white grains with a dark rim, so they read on the dark pan
    rnd = random.Random(3)
    grains = []
    for x, y, a, _ in pieces(7, 46, 100, 100, 86, 86):
        s = rnd.uniform(7, 10)
        grains.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="2" transform="rotate(%.0f %.1f %.1f)" '
                      'fill="#ffffff" stroke="%s" stroke-width="3"/>' % (x - s / 2, y - s / 2, s, s, a, x, y, INK))
    write('FR3_pan_salt', svg(200, 200, 'salt shaken over the pan', ''.join(grains)))

    # the fried mix lying in the roll, over the sausage (same frame as the roll, 320 x 168)
    body = ''.join(layer(v, 1.0, pieces(SEEDS[v] + 200, 9, 166, 52, 112, 16))
                   for v in ('onion', 'capsicum', 'red_capsicum'))
    write('IScreen_Mix', svg(320, 168, 'fried vegetable mix, laid along the roll over the sausage', body))

    # bowls of chopped raw vegetables: the heap sits in the bowl's opening (same frame as USedBowl)
    clip = '<clipPath id="inbowl"><path d="M0,0 H200 V46 C200,80 0,80 0,46 Z"/></clipPath>'
    for veg, name in (('red_capsicum', 'Bowl_Read_capsicum'), ('onion', 'Bowl_onion'), ('capsicum', 'Bowl_capsicum')):
        heap = layer(veg, 0.0, sorted(pieces(SEEDS[veg] + 300, 16, 100, 44, 58, 18), key=lambda p: p[1]))
        write(name, svg(200, 140, 'chopped raw %s heaped in the bowl' % veg.replace('_', ' '),
                        '<g clip-path="url(#inbowl)">%s</g>' % heap, clip))


if __name__ == '__main__':
    main()
