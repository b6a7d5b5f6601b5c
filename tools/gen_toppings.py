#!/usr/bin/env python3
"""Writes the topping pictures of the decorating station into assets/pictures/:
for every cheese, meat and vegetable its list thumbnail (a tile with the topping on it,
"CheeseThumb_n") and the topping as it lies in the roll ("UsedCheese_n"), plus the three
category tiles of the main list.  A topping is drawn once, as a band 280 x 56 that hangs
over the front of the roll; the thumbnail shows the middle of the same band on its tile.
Its output is committed.
"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'pictures')
INK = '#3a2418'
LINE = 'stroke="%s" stroke-width="5" stroke-linejoin="round" stroke-linecap="round"' % INK


def wave_band(fill, light, drips, top=10, bottom=34, seed=1):
    """A soft slice lying along the roll, with tongues hanging over the front."""
    rnd = random.Random(seed)
    d = 'M8,%d ' % top
    xs = list(range(8, 281, 34))
    for a, b in zip(xs, xs[1:]):
        d += 'Q%d,%d %d,%d ' % ((a + b) / 2, top - 6, b, top)
    d += 'L276,%d ' % bottom
    for i in range(len(xs) - 1, 0, -1):
        a, b = xs[i], xs[i - 1]
        drop = bottom + (rnd.randint(8, 20) if drips else rnd.randint(2, 6))
        d += 'Q%d,%d %d,%d ' % ((a + b) / 2, drop, b, bottom)
    d += 'Z'
    return ('<path d="%s" fill="%s" %s/>' % (d, fill, LINE) +
            '<path d="M20,%d C80,%d 200,%d 262,%d" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round" opacity="0.8"/>'
            % (top + 6, top + 2, top + 2, top + 6, light))


def scatter(seed, n, draw, x0=16, x1=264, y0=10, y1=44):
    rnd = random.Random(seed)
    return ''.join(draw(rnd.uniform(x0, x1), rnd.uniform(y0, y1), rnd) for _ in range(n))


def rounds(fill, rim, inner, r, seed, n, spots=None):
    def one(x, y, rnd):
        s = '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" %s/>' % (x, y, r, rim, LINE)
        s += '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>' % (x, y, r * 0.72, fill)
        if inner:
            s += '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>' % (x - r * 0.2, y - r * 0.2, r * 0.28, inner)
        if spots:
            for _ in range(3):
                a = rnd.uniform(0, 2 * math.pi)
                s += '<circle cx="%.1f" cy="%.1f" r="2.5" fill="%s"/>' % (x + math.cos(a) * r * 0.4, y + math.sin(a) * r * 0.4, spots)
        return s
    # evenly along the band, a little jittered, so they read as a row of slices
    rnd = random.Random(seed)
    return ''.join(one(20 + r + i * (240 - 2 * r) / max(1, n - 1) + rnd.uniform(-5, 5), 26 + rnd.uniform(-8, 8), rnd)
                   for i in range(n))


def strips(fill, light, seed, n, width=12, bend=8):
    def one(x, y, rnd):
        a = rnd.uniform(-25, 25)
        d = 'M-24,0 Q0,%d 24,0' % (-bend)
        return ('<g transform="translate(%.1f,%.1f) rotate(%.0f)">' % (x, y, a) +
                '<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round"/>' % (d, INK, width + 9) +
                '<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round"/>' % (d, fill, width) +
                '<path d="M-14,-3 Q0,%d 12,-3" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/></g>' % (-bend - 3, light))
    return scatter(seed, n, one)


def crumbs(fill, light, seed, n, r=7):
    def one(x, y, rnd):
        rr = r * rnd.uniform(0.8, 1.2)
        pts = ' '.join('%.1f,%.1f' % (x + math.cos(k * 1.2566 + rnd.uniform(-.3, .3)) * rr * rnd.uniform(.8, 1.2),
                                      y + math.sin(k * 1.2566 + rnd.uniform(-.3, .3)) * rr * rnd.uniform(.8, 1.2)) for k in range(5))
        return ('<polygon points="%s" fill="%s" %s/>' % (pts, fill, LINE.replace('5', '4', 1)) +
                '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>' % (x - rr * .25, y - rr * .25, rr * .3, light))
    return scatter(seed, n, one)


def holes(seed):
    return scatter(seed, 7, lambda x, y, rnd: '<ellipse cx="%.1f" cy="%.1f" rx="6" ry="4" fill="#d9a520" stroke="%s" stroke-width="3"/>' % (x, min(y, 30), INK), y0=12, y1=30)


CHEESES = [
    ('cheddar slice', lambda: wave_band('#f6a623', '#ffd27a', True, seed=1)),
    ('swiss cheese', lambda: wave_band('#f9dc6b', '#fff0b0', False, seed=2) + holes(3)),
    ('melted mozzarella', lambda: wave_band('#fff4dc', '#ffffff', True, seed=4)),
    ('pepper cheese', lambda: wave_band('#f3e3a0', '#fff6cc', False, seed=5) +
     scatter(6, 12, lambda x, y, r: '<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (x, min(y, 30), r.choice(['#d8362b', '#4f9e32'])), y0=12, y1=30)),
    ('blue cheese crumbs', lambda: crumbs('#f1efe2', '#ffffff', 7, 16) +
     scatter(8, 10, lambda x, y, r: '<circle cx="%.1f" cy="%.1f" r="2.5" fill="#5b7fb0"/>' % (x, y))),
    ('grated cheese', lambda: strips('#ffd54a', '#fff2a8', 9, 18, width=6, bend=5)),
]
MEATS = [
    ('bacon', lambda: strips('#c9513c', '#f3c2a8', 11, 7, width=16, bend=6)),
    ('ham', lambda: wave_band('#f29aa4', '#ffd0d5', True, seed=12)),
    ('salami', lambda: rounds('#c23b3b', '#8f2424', None, 18, 13, 7, spots='#f4d0c0')),
    ('minced beef', lambda: crumbs('#8a4a2a', '#b5754c', 14, 22, r=6)),
    ('chicken strips', lambda: strips('#e8c07a', '#fbe3b4', 15, 7, width=15, bend=4)),
]
VEGETABLES = [
    ('lettuce', lambda: wave_band('#7cc456', '#b6e88e', True, top=8, bottom=30, seed=21)),
    ('tomato slices', lambda: rounds('#e8453a', '#c4281f', '#f7c04a', 19, 22, 6)),
    ('red onion rings', lambda: scatter(23, 8, lambda x, y, r: '<ellipse cx="%.1f" cy="%.1f" rx="17" ry="11" fill="none" stroke="%s" stroke-width="10"/>'
                                        '<ellipse cx="%.1f" cy="%.1f" rx="17" ry="11" fill="none" stroke="#b560a8" stroke-width="4"/>' % (x, y, INK, x, y))),
    ('pickles', lambda: rounds('#a3c957', '#5e8a2a', None, 16, 24, 7, spots='#e8f0b0')),
    ('jalapeno rings', lambda: rounds('#5aa53a', '#2f6f1e', '#f0f0c0', 13, 25, 9)),
    ('sweetcorn', lambda: scatter(26, 26, lambda x, y, r: '<rect x="%.1f" y="%.1f" width="11" height="10" rx="4" fill="#ffd23a" %s/>' % (x - 5, y - 5, LINE.replace('5', '3', 1)))),
    ('black olives', lambda: scatter(27, 10, lambda x, y, r: '<circle cx="%.1f" cy="%.1f" r="10" fill="#3b3340" %s/><circle cx="%.1f" cy="%.1f" r="4" fill="#7a3b2a"/>'
                                     '<circle cx="%.1f" cy="%.1f" r="2.5" fill="#a49aa8"/>' % (x, y, LINE.replace('5', '4', 1), x, y, x - 5, y - 5))),
]

TILE = {'Cheese': ('#fff3c4', '#f0d27a'), 'Meat': ('#ffe1dc', '#eab0a6'), 'Vegetable': ('#e2f5d2', '#a9d68c')}


def write(name, w, h, comment, body):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                '  <!-- %s -->\n  %s\n</svg>\n' % (w, h, w, h, comment, body))


def tile(w, h, kind, inner):
    face, edge = TILE[kind]
    return ('<rect x="4" y="6" width="%d" height="%d" rx="18" fill="%s"/>' % (w - 8, h - 10, edge) +
            '<rect x="4" y="3" width="%d" height="%d" rx="18" fill="%s" %s/>' % (w - 8, h - 10, face, LINE) +
            '<rect x="16" y="10" width="%d" height="6" rx="3" fill="#ffffff" opacity="0.7"/>' % (w * 0.4) + inner)


def main():
    for kind, items in (('Cheese', CHEESES), ('Meat', MEATS), ('Vegetable', VEGETABLES)):
        for n, (what, draw) in enumerate(items, 1):
            band = draw()
            # on the roll: 300 x 84, the band along the upper middle so it hangs over the roll's front
            write('Used%s_%d' % (kind, n), 300, 84, '%s lying in the roll' % what,
                  '<g transform="translate(10,16)">%s</g>' % band)
            write('%sThumb_%d' % (kind, n), 132, 80, '%s in the list' % what,
                  tile(132, 80, kind, '<clipPath id="c"><rect x="12" y="8" width="108" height="62" rx="12"/></clipPath>'
                       '<g clip-path="url(#c)"><g transform="translate(6,12) scale(0.85) translate(-60,0)">%s</g></g>' % band))
    icons = {
        'cheese': ('Cheese', '<path d="M24,84 L100,40 L118,66 L118,96 L24,96 Z" fill="#f9c846" %s/>'
                             '<path d="M24,84 L100,40 L118,66 L36,84 Z" fill="#ffe08a" %s/>'
                             '<circle cx="60" cy="90" r="5" fill="#d9a520"/><circle cx="96" cy="82" r="6" fill="#d9a520"/>' % (LINE, LINE)),
        'meat': ('Meat', '<ellipse cx="72" cy="72" rx="44" ry="28" fill="#e58a94" %s/>'
                         '<ellipse cx="72" cy="68" rx="30" ry="16" fill="#f7b7be"/>'
                         '<ellipse cx="72" cy="70" rx="9" ry="6" fill="#fff0ee" %s/>' % (LINE, LINE.replace('5', '3', 1))),
        'vegetable': ('Vegetable', '<path d="M22,84 C30,58 50,60 60,70 C66,52 92,52 98,70 C110,60 124,70 118,86 Z" fill="#7cc456" %s/>'
                                   '<circle cx="76" cy="76" r="22" fill="#e8453a" %s/>'
                                   '<circle cx="70" cy="70" r="6" fill="#ff8a7a"/>'
                                   '<path d="M68,54 l8,6 l8,-6" fill="none" stroke="#3a7a22" stroke-width="5" stroke-linecap="round"/>' % (LINE, LINE)),
    }
    for name, (kind, icon) in icons.items():
        write('%s_Thumb' % name, 132, 96, '%s tile of the main list' % name,
              tile(132, 96, kind, '<g transform="translate(3,-16)">%s</g>' % icon))


if __name__ == '__main__':
    main()
