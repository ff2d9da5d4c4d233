"""Hats and neckwear, drawn for the run cat's head (head-local units)."""
import math
from svglib import *
from catparts import HAT_PT, NECK_PT

ITEMS = {}   # name -> (svg, pivot)


def item(name, drawing, box, defs=''):
    """drawing is in pivot-relative units (origin = the pivot); box = x0, y0, w, h."""
    x0, y0, w, h = box
    body = f'<g transform="translate({f(-x0)} {f(-y0)})">{drawing}</g>\n'
    pivot = [round(-x0 / w, 4), round((h + y0) / h, 4)]
    ITEMS[name] = (svg_doc(w, h, body, defs), pivot)


def rot(deg, s):
    return f'<g transform="rotate({f(deg)})">{s}</g>'


# ---------------------------------------------------------------- hats ------
def top_hat(name, main, shade, band, band_shade, trim=None):
    crown = 'M-12.5 -4L-11.5 -33Q0 -36 11.5 -33L12.5 -4Z'
    clip = f'clip_{name}'
    defs = f'<clipPath id="{clip}"><path d="{crown}"/></clipPath>'
    s = [path(crown, fill=main)]
    s.append(f'<g clip-path="url(#{clip})">'
             + path('M5 -40L16 -40L16 0L7 0Z', fill=shade)
             + f'<rect x="-14" y="-13" width="28" height="8" fill="{band}"/>'
             + f'<rect x="6" y="-13" width="10" height="8" fill="{band_shade}"/>'
             + '</g>')
    s.append(path(crown, stroke=OUT))
    s.append(ellipse(0, -33.5, 11.5, 2.6, fill=shade, stroke=OUT, sw=3))
    if trim:
        s.append(trim)
    # brim, curled up at the sides
    brim = 'M-22 -9Q-24 0 -14 0.5Q0 2 14 0.5Q24 0 22 -9Q12 -6.5 0 -6.5Q-12 -6.5 -22 -9Z'
    s.append(path(brim, fill=main, stroke=OUT))
    s.append(path('M5 -1.6Q14 -2 20 -4.8', stroke=shade, sw=2.4))
    s.append(path('M-15 -24L-15 -9', stroke=WHITE, sw=2.4, extra=' opacity="0.45"'))
    item(name, rot(7, ''.join(s)), (-28, -44, 56, 50), defs)


def party_hat(name, main, stripe, pom, pom_shade):
    cone = 'M-13 -2L1.5 -40L14 -2Q0 1 -13 -2Z'
    clip = f'clip_{name}'
    defs = f'<clipPath id="{clip}"><path d="{cone}"/></clipPath>'
    st = ''.join(path(f'M-20 {y}L20 {y - 9}L20 {y - 3}L-20 {y + 6}Z', fill=stripe) for y in (-6, -20, -34))
    s = [path(cone, fill=main),
         f'<g clip-path="url(#{clip})">{st}' + path('M3 -44L18 -44L18 2L6 2Z', fill='#000000',
                                                   extra=' opacity="0.13"') + '</g>',
         path(cone, stroke=OUT)]
    # ruffle at the base
    s.append(path('M-14 -1.5Q-11 -6 -8 -1.5Q-5 -6 -2 -1Q1 -5.5 4 -1Q7 -5.5 10 -1.5Q13 -5.5 15 -1.5'
                  'Q14 2 10 2Q0 3.5 -10 2Q-15 2 -14 -1.5Z', fill=pom, stroke=OUT, sw=3))
    s.append(circle(1.5, -41.5, 5.5, fill=pom, stroke=OUT))
    s.append(circle(3.2, -40, 2.4, fill=pom_shade))
    item(name, rot(9, ''.join(s)), (-22, -52, 46, 58), defs)


def cap(name, main, shade, visor, button):
    dome = 'M-21 -1Q-23 -19 -3 -21Q16 -21 18 -2Q0 1 -21 -1Z'
    clip = f'clip_{name}'
    defs = f'<clipPath id="{clip}"><path d="{dome}"/></clipPath>'
    s = [path(dome, fill=main),
         f'<g clip-path="url(#{clip})">' + path('M4 -24Q12 -12 9 2L22 2L22 -24Z', fill=shade)
         + f'<rect x="-24" y="-5" width="46" height="5" fill="{shade}"/></g>',
         path(dome, stroke=OUT),
         path('M-3 -20.5Q-6 -10 -7 -1', stroke=OUT, sw=2),
         path('M-3 -20.5Q5 -10 6 -1', stroke=OUT, sw=2),
         # visor pointing forward (the cat runs to the right)
         path('M13 -4Q27 -6 37 -1.5Q38.5 1.5 35 2.5Q24 3.5 11 1.5Z', fill=visor, stroke=OUT),
         ellipse(-3, -21.5, 4, 2.2, fill=button, stroke=OUT, sw=2.4),
         path('M-16 -12Q-14 -17 -9 -18.5', stroke=WHITE, sw=2.4, extra=' opacity="0.45"')]
    item(name, rot(-3, ''.join(s)), (-28, -30, 70, 37), defs)


top_hat('Hat_topHat_purple', '#8a5cc2', '#6d44a3', '#f6c945', '#d9a92b')
top_hat('Hat_topHat_red', '#d9474f', '#b2333c', '#3b2f3f', '#2a2130',
        trim=circle(-7, -9, 3.2, fill='#fde7c8', stroke=OUT, sw=2) + circle(-7, -9, 1.2, fill='#f6c945'))
party_hat('Hat_partyHat_purpleBlue', '#9566cf', '#4fb0e8', '#ffffff', '#d8e6f5')
party_hat('Hat_partyHat_pinkGreen', '#f58fb5', '#7fcf6e', '#fff3a8', '#ecd46a')
cap('Hat_cap_red', '#e0474a', '#bf3538', '#b92f33', '#ffffff')
cap('Hat_cap_blue', '#3f86d9', '#2f6cb8', '#2b62a8', '#ffffff')

# Witch hat: a wide brim that lies over the ear, crown bent backwards.
def witch_hat():
    main, shade = '#5a4a8c', '#45376f'
    crown = 'M-17 -5Q-12 -26 -3 -38Q2 -45 -8 -54Q4 -52 7 -42Q13 -24 19 -5Z'
    clip = 'clip_witch'
    defs = f'<clipPath id="{clip}"><path d="{crown}"/></clipPath>'
    s = [path(crown, fill=main),
         f'<g clip-path="url(#{clip})">' + path('M6 -50Q12 -26 24 -4L26 -4L26 -50Z', fill=shade)
         + '<rect x="-24" y="-14" width="48" height="8" fill="#f2994a"/>'
         + '<rect x="9" y="-14" width="16" height="8" fill="#d97c2e"/></g>',
         path(crown, stroke=OUT),
         f'<rect x="-3.5" y="-15" width="8" height="10" rx="1.5" fill="none" stroke="#f6c945" stroke-width="2.6"/>',
         path('M-37 -4Q-40 1 -30 2Q0 5 32 1Q41 0 38 -5Q20 -9 0 -9Q-22 -9 -37 -4Z', fill=main, stroke=OUT),
         path('M8 -1Q22 -1.5 33 -3', stroke=shade, sw=2.2),
         # a little star charm
         path('M-9 -27L-7.8 -24.4L-5 -24.2L-7.1 -22.4L-6.4 -19.6L-9 -21.1L-11.6 -19.6L-10.9 -22.4L-13 -24.2L-10.2 -24.4Z',
              fill='#f6c945', stroke=OUT, sw=1.6)]
    item('Hat_witchhat', rot(-4, ''.join(s)), (-46, -62, 92, 70), defs)


witch_hat()

# Head covers: drawn around the head centre, which is this far from the hat pivot.
HC = (0 - HAT_PT[0], 0 - HAT_PT[1])   # head centre in pivot-relative units
EYE_N = (6 + HC[0], -4 + HC[1])
EYE_F = (25.5 + HC[0], -4.5 + HC[1])


def pumpkin():
    cx, cy = HC[0] + 4, HC[1] - 6
    rx, ry = 43, 38
    body = smooth_closed([(cx, cy - ry + 4), (cx + rx * 0.55, cy - ry + 1), (cx + rx, cy - 6), (cx + rx - 2, cy + ry * 0.55),
                          (cx + rx * 0.5, cy + ry), (cx, cy + ry - 3), (cx - rx * 0.5, cy + ry),
                          (cx - rx + 2, cy + ry * 0.55), (cx - rx, cy - 6), (cx - rx * 0.55, cy - ry + 1)], 0.9)
    clip = 'clip_pumpkin'
    defs = f'<clipPath id="{clip}"><path d="{body}"/></clipPath>'
    ribs = ''.join(ellipse(cx + dx, cy + 1, rxx, ry + 2, fill='none', stroke='#d66f1c', sw=3.2)
                   for dx, rxx in ((-12, 22), (12, 22)))
    s = [path(smooth_open([(cx - 1, cy - ry + 4), (cx - 3, cy - ry - 6), (cx + 3, cy - ry - 12)], 0.8),
              stroke=OUT, sw=9.5),
         path(smooth_open([(cx - 1, cy - ry + 4), (cx - 3, cy - ry - 6), (cx + 3, cy - ry - 12)], 0.8),
              stroke='#6f9a3c', sw=5),
         path(body, fill='#f28c28'),
         f'<g clip-path="url(#{clip})">' + ribs
         + path(f'M{cx - rx - 4} {cy + 14}Q{cx} {cy + ry + 16} {cx + rx + 4} {cy + 14}L{cx + rx + 4} {cy + ry + 8}L{cx - rx - 4} {cy + ry + 8}Z',
                fill='#d66f1c', extra=' opacity="0.55"') + '</g>',
         path(body, stroke=OUT),
         # a curly vine and a leaf
         path(f'M{cx + 1} {cy - ry + 2}Q{cx + 10} {cy - ry - 6} {cx + 14} {cy - ry + 0}Q{cx + 17} {cy - ry + 5} {cx + 12} {cy - ry + 5}',
              stroke='#5d8a30', sw=2.4),
         path(f'M{cx - 3} {cy - ry + 2}Q{cx - 14} {cy - ry - 8} {cx - 20} {cy - ry - 1}Q{cx - 10} {cy - ry + 4} {cx - 3} {cy - ry + 2}Z',
              fill='#7fb348', stroke=OUT, sw=2.6)]
    glow, cut = '#ffd34d', '#3b2f3f'
    ex, ey = EYE_N
    fx, fy = EYE_F
    face = [f'M{ex - 9.5} {ey + 6}L{ex + 0.5} {ey - 9}L{ex + 9.5} {ey + 6}Q{ex} {ey + 3.5} {ex - 9.5} {ey + 6}Z',
            f'M{fx - 7} {fy + 6}L{fx + 0.5} {fy - 8.5}L{fx + 7} {fy + 6}Q{fx} {fy + 4} {fx - 7} {fy + 6}Z',
            f'M{ex + 12.5} {ey + 10}L{ex + 16.5} {ey + 4}L{ex + 20.5} {ey + 10}Z',
            f'M{ex - 10} {ey + 14}Q{ex + 14} {ey + 22} {fx + 13} {fy + 11}'
            f'Q{fx + 12} {fy + 20} {fx + 6} {fy + 24}L{fx + 2} {fy + 19}L{ex + 16} {ey + 29}L{ex + 11} {ey + 23.5}'
            f'L{ex + 3} {ey + 28}L{ex - 1} {ey + 22}Q{ex - 8} {ey + 20} {ex - 10} {ey + 14}Z']
    for d in face:
        s.append(path(d, fill='#ffe066', stroke=cut, sw=2.8))
    item('Hat_pumpkinhead', ''.join(s), (-48, -42, 108, 108), defs)


def snowman():
    cx, cy = HC[0] + 4, HC[1] - 5
    r = 40
    ball = smooth_closed([(cx, cy - r), (cx + r * 0.72, cy - r * 0.7), (cx + r + 1, cy), (cx + r * 0.7, cy + r * 0.72),
                          (cx, cy + r - 1), (cx - r * 0.7, cy + r * 0.72), (cx - r - 1, cy), (cx - r * 0.72, cy - r * 0.7)])
    clip = 'clip_snow'
    defs = f'<clipPath id="{clip}"><path d="{ball}"/></clipPath>'
    s = [path(ball, fill='#ffffff'),
         f'<g clip-path="url(#{clip})">'
         + circle(cx - 10, cy - 10, r + 6, fill='none', stroke='#dbe7f3', sw=16)
         + '</g>',
         path(ball, stroke=OUT)]
    ex, ey = EYE_N
    fx, fy = EYE_F
    s.append(circle(ex, ey, 5.2, fill=OUT) + circle(ex - 1.6, ey - 1.8, 1.6, fill=WHITE))
    s.append(circle(fx, fy, 4.3, fill=OUT) + circle(fx - 1.3, fy - 1.5, 1.3, fill=WHITE))
    # carrot nose pointing forward
    nx, ny = fx + 6, fy + 9
    s.append(path(f'M{nx} {ny - 4.5}Q{nx + 14} {ny - 1.5} {nx + 23} {ny + 2}Q{nx + 12} {ny + 4} {nx} {ny + 4.5}Q{nx - 3} {ny} {nx} {ny - 4.5}Z',
                  fill='#f28c28', stroke=OUT, sw=3))
    s.append(path(f'M{nx + 6} {ny - 2.5}L{nx + 8} {ny + 0.5}M{nx + 12} {ny - 1}L{nx + 13} {ny + 1.5}', stroke='#c9671a', sw=1.6))
    # coal smile
    for k in range(5):
        t = k / 4
        px = ex - 4 + t * 26
        py = ey + 20 + math.sin(t * math.pi) * 5 - t * 2
        s.append(circle(px, py, 2.3, fill=OUT))
    s.append(ellipse(ex - 6, ey + 11, 5, 3, fill='#f7a8b8', extra=' opacity="0.6"'))
    # a little twig of holly on top
    s.append(path(f'M{cx - 6} {cy - r + 3}Q{cx - 16} {cy - r - 8} {cx - 24} {cy - r - 3}Q{cx - 14} {cy - r + 3} {cx - 6} {cy - r + 3}Z',
                  fill='#4f9a4a', stroke=OUT, sw=2.6))
    s.append(path(f'M{cx - 6} {cy - r + 3}Q{cx + 2} {cy - r - 10} {cx + 11} {cy - r - 6}Q{cx + 2} {cy - r + 2} {cx - 6} {cy - r + 3}Z',
                  fill='#5fae58', stroke=OUT, sw=2.6))
    s.append(circle(cx - 7, cy - r + 1, 3.4, fill='#e0474a', stroke=OUT, sw=2.2))
    s.append(circle(cx - 2.5, cy - r + 2.5, 3.4, fill='#e0474a', stroke=OUT, sw=2.2))
    item('Hat_snowmanhead', ''.join(s), (-46, -40, 110, 110), defs)


def santa_hat():
    red, shade = '#da3d3d', '#b32e31'
    cone = 'M-17 -6Q-14 -30 6 -34Q24 -36 33 -19Q29 -22 24 -21Q17 -27 16 -6Z'
    clip = 'clip_santa'
    defs = f'<clipPath id="{clip}"><path d="{cone}"/></clipPath>'
    s = [path(cone, fill=red),
         f'<g clip-path="url(#{clip})">' + path('M2 -40Q16 -32 14 -2L40 -2L40 -40Z', fill=shade) + '</g>',
         path(cone, stroke=OUT),
         circle(33, -15, 6.5, fill='#ffffff', stroke=OUT),
         circle(34.5, -13.5, 3, fill='#e4edf6'),
         path('M-22 -7Q-22 -12 -16 -12Q0 -14 18 -12Q23 -11.5 22.5 -6Q22.5 0 17 0Q0 1.5 -17 0Q-22.5 -0.5 -22 -7Z',
              fill='#ffffff', stroke=OUT),
         path('M6 -2Q14 -2.2 19 -3.2', stroke='#d8e3ee', sw=2.6),
         path('M-13 -22Q-9 -27 -3 -29.5', stroke=WHITE, sw=2.4, extra=' opacity="0.4"')]
    item('Hat_santahat', rot(-3, ''.join(s)), (-29, -42, 72, 48), defs)


pumpkin()
snowman()
santa_hat()

# ------------------------------------------------------------- neckwear -----
# The collar line from the nape to the throat, head-local, then pivot-relative.
BAND_LOCAL = [(-31.5, 14), (-25, 22.5), (-15.5, 28.5), (-4, 31.5), (5, 31.5)]
BAND = [(x - NECK_PT[0], y - NECK_PT[1]) for x, y in BAND_LOCAL]
BAND_D = smooth_open(BAND, 0.9)
THROAT = BAND[-1]
NECK_BOX = (-30, -26, 72, 60)


def along(t):
    """Point on the band polyline at fraction t of its length."""
    segs = [(BAND[i], BAND[i + 1]) for i in range(len(BAND) - 1)]
    lens = [math.dist(a, b) for a, b in segs]
    d = t * sum(lens)
    for (a, b), L in zip(segs, lens):
        if d <= L:
            k = d / L
            return (a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k)
        d -= L
    return BAND[-1]


def band(width, color, edge=None):
    s = path(BAND_D, stroke=OUT, sw=width + 2 * 3.5) + path(BAND_D, stroke=color, sw=width)
    if edge:
        s += path(BAND_D, stroke=edge, sw=width * 0.3, extra=' transform="translate(0.8 1.2)"')
    return s


def cord(color, width=2.6):
    return path(BAND_D, stroke=OUT, sw=width + 3) + path(BAND_D, stroke=color, sw=width)


def collar(name, color, edge):
    tx, ty = THROAT
    s = band(7, color) + path(smooth_open(BAND, 0.9), stroke=edge, sw=1.8,
                              extra=' stroke-dasharray="0.1 5"')
    s += path(f'M{tx - 1} {ty + 2}L{tx - 1} {ty + 6}', stroke=OUT, sw=2)
    s += circle(tx - 1, ty + 9.5, 5, fill='#f6c945', stroke=OUT, sw=3) + circle(tx - 2.4, ty + 8, 1.6, fill='#fff3b0')
    item(name, s, NECK_BOX)


def bowtie(name, main, shade, knot):
    tx, ty = THROAT[0] - 1, THROAT[1] + 1
    s = band(4.5, main)
    wings = (f'M{tx} {ty}L{tx - 12} {ty - 7}Q{tx - 14.5} {ty} {tx - 12} {ty + 7}Z'
             f'M{tx} {ty}L{tx + 12} {ty - 7}Q{tx + 14.5} {ty} {tx + 12} {ty + 7}Z')
    s += path(wings, fill=main, stroke=OUT, sw=3.4)
    s += path(f'M{tx + 2} {ty + 1}L{tx + 11} {ty - 3}L{tx + 11} {ty + 5}Z', fill=shade)
    s += path(f'M{tx - 2} {ty + 1}L{tx - 10} {ty + 4.5}L{tx - 10.5} {ty + 1.5}Z', fill=shade)
    s += f'<rect x="{f(tx - 3.5)}" y="{f(ty - 4.5)}" width="7" height="9" rx="2.5" fill="{knot}" stroke="{OUT}" stroke-width="3"/>'
    item(name, s, NECK_BOX)


def fish_necklace(name, metal, shade, shine):
    tx, ty = THROAT[0] - 2, THROAT[1] + 2
    s = cord(metal)
    s += path(f'M{tx} {ty}L{tx} {ty + 3}', stroke=OUT, sw=2.2)
    fx, fy = tx, ty + 9
    fish = (f'M{fx - 9} {fy}Q{fx - 3} {fy - 6} {fx + 4} {fy - 1}L{fx + 9} {fy - 5}L{fx + 8.5} {fy}'
            f'L{fx + 9} {fy + 5}L{fx + 4} {fy + 1}Q{fx - 3} {fy + 6} {fx - 9} {fy}Z')
    s += path(fish, fill=metal, stroke=OUT, sw=2.8)
    s += path(f'M{fx - 4} {fy + 2.5}Q{fx} {fy + 2.8} {fx + 3.5} {fy + 0.8}', stroke=shade, sw=1.6)
    s += circle(fx - 5.4, fy - 1, 1.2, fill=OUT)
    s += path(f'M{fx - 2} {fy - 3}Q{fx + 1} {fy - 3.5} {fx + 3} {fy - 1.5}', stroke=shine, sw=1.4)
    item(name, s, NECK_BOX)


def candycorn_necklace():
    s = cord('#8a5cc2', 2.4)
    for k, t in enumerate((0.1, 0.32, 0.54, 0.76, 0.98)):
        x, y = along(t)
        corn = (f'M{x - 4.2} {y - 0.5}Q{x} {y - 2.5} {x + 4.2} {y - 0.5}L{x + 0.9} {y + 10}'
                f'Q{x} {y + 11.5} {x - 0.9} {y + 10}Z')
        cid = f'cc{k}'
        s += (f'<clipPath id="{cid}"><path d="{corn}"/></clipPath>'
              + path(corn, fill='#ffffff')
              + f'<g clip-path="url(#{cid})"><rect x="{f(x - 6)}" y="{f(y - 3)}" width="12" height="5" fill="#f6c945"/>'
              + f'<rect x="{f(x - 6)}" y="{f(y + 2)}" width="12" height="4.2" fill="#f28c28"/></g>'
              + path(corn, stroke=OUT, sw=2.4))
    item('Neck_candycornnecklace', s, NECK_BOX)


def spiderweb_necklace():
    tx, ty = THROAT[0] - 2, THROAT[1] + 2
    s = cord('#3b2f3f', 2.4) + path(BAND_D, stroke='#8a5cc2', sw=1, extra=' stroke-dasharray="2 3"')
    cx, cy, R = tx, ty + 10, 9
    spokes = []
    for k in range(8):
        a = math.radians(k * 45 + 22.5)
        spokes.append(f'M{f(cx)} {f(cy)}L{f(cx + R * math.cos(a))} {f(cy + R * math.sin(a))}')
    rings = []
    for rr in (3.4, 6.4, 9):
        pts = [(cx + rr * math.cos(math.radians(k * 45 + 22.5)), cy + rr * math.sin(math.radians(k * 45 + 22.5)))
               for k in range(8)]
        d = f'M{pt(pts[0])}'
        for i in range(8):
            a, b = pts[i], pts[(i + 1) % 8]
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            c = (mid[0] + (cx - mid[0]) * 0.18, mid[1] + (cy - mid[1]) * 0.18)
            d += f'Q{pt(c)} {pt(b)}'
        rings.append(d)
    web = ''.join(spokes) + ''.join(rings)
    s += path(web, stroke=OUT, sw=4.2) + path(web, stroke='#f4f1fa', sw=1.6)
    s += path(f'M{tx} {ty}L{tx} {cy - 9}', stroke=OUT, sw=2)
    # tiny spider
    sx, sy = cx + 5, cy + 4
    s += path(f'M{sx - 4} {sy - 3}L{sx + 4} {sy + 3}M{sx + 4} {sy - 3}L{sx - 4} {sy + 3}M{sx - 5} {sy}L{sx + 5} {sy}',
              stroke=OUT, sw=1.4)
    s += circle(sx, sy, 2.6, fill=OUT)
    item('Neck_spiderwebnecklace', s, NECK_BOX)


def lights_necklace():
    s = path(BAND_D, stroke=OUT, sw=5.4) + path(BAND_D, stroke='#3f7a3a', sw=2.4)
    cols = ['#ff5a5f', '#ffd23f', '#4fb0e8', '#7fcf6e', '#f58fb5', '#ff9f40']
    for k, t in enumerate((0.02, 0.22, 0.42, 0.62, 0.82, 1.0)):
        x, y = along(t)
        ang = 15 - t * 45
        bulb = (f'<g transform="translate({f(x)} {f(y)}) rotate({f(ang)})">'
                f'<rect x="-2.3" y="0" width="4.6" height="3.6" rx="1" fill="#4b5a4a" stroke="{OUT}" stroke-width="1.6"/>'
                + path('M-3 3.4Q-4.6 8 -2.2 10.8Q0 12.6 2.2 10.8Q4.6 8 3 3.4Z', fill=cols[k], stroke=OUT, sw=2.2)
                + ellipse(-1, 6.6, 0.9, 2, fill='#ffffff', extra=' opacity="0.7"')
                + '</g>')
        s += bulb
    item('Neck_christmaslightsnecklace', s, NECK_BOX)


def wreath_necklace():
    s = path(BAND_D, stroke=OUT, sw=16) + path(BAND_D, stroke='#3f8a45', sw=10)
    # leaves along the band, alternating sides
    for k in range(11):
        t = k / 10
        x, y = along(t)
        x2, y2 = along(min(1, t + 0.04))
        a = math.degrees(math.atan2(y2 - y, x2 - x))
        side = 1 if k % 2 else -1
        s += (f'<g transform="translate({f(x)} {f(y)}) rotate({f(a + side * 35)})">'
              + path('M-5 0Q0 -4.2 6 0Q0 4.2 -5 0Z', fill='#7cc66a' if k % 2 else '#5fb05a', stroke=OUT, sw=1.6)
              + '</g>')
    for t in (0.15, 0.45, 0.7):
        x, y = along(t)
        s += circle(x + 1, y + 1, 2.5, fill='#e0474a', stroke=OUT, sw=1.6)
        s += circle(x + 3.5, y - 1.5, 2.2, fill='#e0474a', stroke=OUT, sw=1.6)
    tx, ty = THROAT[0] - 1, THROAT[1] + 2
    s += path(f'M{tx} {ty}L{tx - 4} {ty + 10}L{tx - 1} {ty + 9}L{tx} {ty + 12}Z'
              f'M{tx} {ty}L{tx + 5} {ty + 9}L{tx + 2} {ty + 9}L{tx + 1} {ty + 12}Z', fill='#d93b3b', stroke=OUT, sw=2.2)
    s += path(f'M{tx} {ty}Q{tx - 10} {ty - 7} {tx - 9} {ty + 1}Q{tx - 8} {ty + 5} {tx} {ty}Z'
              f'M{tx} {ty}Q{tx + 10} {ty - 7} {tx + 9} {ty + 1}Q{tx + 8} {ty + 5} {tx} {ty}Z', fill='#e84a4a', stroke=OUT, sw=2.4)
    s += circle(tx, ty, 2.6, fill='#c23030', stroke=OUT, sw=2)
    item('Neck_christmaswreathnecklace', s, NECK_BOX)


collar('Neck_collar_orange', '#f08a24', '#ffd9a8')
collar('Neck_collar_green', '#4caf50', '#c8f0c0')
bowtie('Neck_bowtie_white', '#ffffff', '#dfe6ee', '#f1f4f8')
bowtie('Neck_bowtie_red', '#e0474a', '#b8323a', '#c93a40')
fish_necklace('Neck_fishnecklace_silver', '#d5dde6', '#9aa8b8', '#ffffff')
fish_necklace('Neck_fishnecklace_gold', '#f6c945', '#cf9a22', '#fff3b0')
candycorn_necklace()
spiderweb_necklace()
lights_necklace()
wreath_necklace()

HAT_NAMES = ['Hat_topHat_purple', 'Hat_topHat_red', 'Hat_partyHat_purpleBlue', 'Hat_partyHat_pinkGreen',
             'Hat_cap_red', 'Hat_cap_blue', 'Hat_witchhat', 'Hat_pumpkinhead', 'Hat_santahat', 'Hat_snowmanhead']
NECK_NAMES = ['Neck_collar_orange', 'Neck_collar_green', 'Neck_bowtie_white', 'Neck_bowtie_red',
              'Neck_fishnecklace_silver', 'Neck_fishnecklace_gold', 'Neck_candycornnecklace',
              'Neck_spiderwebnecklace', 'Neck_christmaslightsnecklace', 'Neck_christmaswreathnecklace']
COVERS_EAR = {'Hat_witchhat', 'Hat_pumpkinhead', 'Hat_snowmanhead'}


def write_items(outdir):
    meta = {}
    for name in HAT_NAMES + NECK_NAMES:
        svg, pivot = ITEMS[name]
        open(f'{outdir}/{name}.svg', 'w').write(svg)
        meta[name] = {'pivot': pivot, 'anchors': {}}
    return meta
