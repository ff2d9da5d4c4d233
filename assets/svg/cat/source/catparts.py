"""The cat's parts in their own local coordinates, posed per frame."""
import math
from svglib import *

# Head outline, local coordinates, head centre at the origin, facing right in
# three-quarter view (the face sits on the right half).
HEAD_PTS = [(-2, -27), (16, -25.5), (29, -16), (34.5, -4), (37.5, 7), (32, 17.5),
            (17, 24.5), (-3, 26.5), (-21, 23), (-31.5, 13.5), (-35, 0), (-31.5, -14),
            (-19, -24)]
HEAD_D = smooth_closed(HEAD_PTS)

# Points that the items and the separate ear sprite attach to (head local).
HAT_PT = (-3, -23.5)     # hat's bottom centre: just inside the top of the skull
NECK_PT = (-17, 27.5)    # middle of the collar line under the back of the jaw
EAR_BASE_L = (-30, -14.5)
EAR_BASE_R = (-6, -26.5)
EAR_TIP = (-25, -50)
EAR_PT = ((EAR_BASE_L[0] + EAR_BASE_R[0]) / 2, (EAR_BASE_L[1] + EAR_BASE_R[1]) / 2)

FAR_EAR = [(5, -24), (21, -40), (29, -14)]


def ear_shapes(base_l, base_r, tip, fill, inner, sink=7.0):
    """Outline path (open at the base) and fill polygon that sinks into the head."""
    bx, by = base_r[0] - base_l[0], base_r[1] - base_l[1]
    L = math.hypot(bx, by)
    # inward normal (towards the head centre, i.e. below the base line)
    nx, ny = -by / L, bx / L
    if ny < 0:
        nx, ny = -nx, -ny
    mid_l = ((base_l[0] + tip[0]) / 2 - 2.5, (base_l[1] + tip[1]) / 2)
    mid_r = ((base_r[0] + tip[0]) / 2 + 3, (base_r[1] + tip[1]) / 2 + 1)
    tip_l = (tip[0] - 2.2, tip[1] + 3.2)
    tip_r = (tip[0] + 2.8, tip[1] + 2.6)
    side = (f'M{pt(base_l)}Q{pt(mid_l)} {pt(tip_l)}Q{pt(tip)} {pt(tip_r)}'
            f'Q{pt(mid_r)} {pt(base_r)}')
    sunk_l = (base_l[0] + nx * sink, base_l[1] + ny * sink)
    sunk_r = (base_r[0] + nx * sink, base_r[1] + ny * sink)
    fill_d = side + f'L{pt(sunk_r)}L{pt(sunk_l)}Z'
    # inner ear
    cx = (base_l[0] + base_r[0] + tip[0]) / 3
    cy = (base_l[1] + base_r[1] + tip[1]) / 3
    def towards(p, k):
        return (cx + (p[0] - cx) * k, cy + (p[1] - cy) * k)
    il, ir, it = towards(base_l, 0.55), towards(base_r, 0.55), towards(tip, 0.72)
    il = (il[0], il[1] + 3)
    ir = (ir[0], ir[1] + 3)
    inner_d = (f'M{pt(il)}Q{pt(((il[0] + it[0]) / 2 - 1.5, (il[1] + it[1]) / 2))} {pt(it)}'
               f'Q{pt(((ir[0] + it[0]) / 2 + 1.5, (ir[1] + it[1]) / 2))} {pt(ir)}Z')
    return (path(fill_d, fill=fill) + path(inner_d, fill=inner) +
            path(side, stroke=OUT))


def near_ear_local():
    return ear_shapes(EAR_BASE_L, EAR_BASE_R, EAR_TIP, FUR, EAR_PINK)


def far_ear_local(flat=False):
    b1, tip, b2 = FAR_EAR
    if flat:
        tip = (33, -33)
    # the far ear is drawn before the head, so the head hides its base
    d = smooth_closed([b1, ((b1[0] + tip[0]) / 2 - 1, (b1[1] + tip[1]) / 2), tip,
                       ((b2[0] + tip[0]) / 2 + 2, (b2[1] + tip[1]) / 2), b2, (16, -12)], 0.6)
    inner = smooth_closed([(11, -25), (20, -35) if not flat else (28, -32), (25, -21)], 0.5)
    return path(d, fill=SHADE, stroke=OUT) + path(inner, fill=EAR_PINK_SH)


def eye(cx, cy, rx, ry, look=1.5):
    return (ellipse(cx, cy, rx, ry, fill=OUT) +
            ellipse(cx + 0.4, cy + 0.6, rx - 1.9, ry - 2.1, fill=IRIS) +
            ellipse(cx + look, cy + 0.8, rx * 0.42, ry - 3.2, fill=OUT) +
            circle(cx - rx * 0.32, cy - ry * 0.38, rx * 0.36, fill=WHITE) +
            circle(cx + rx * 0.3, cy + ry * 0.35, rx * 0.15, fill=WHITE))


def head_local(uid, eyes='open', mouth='smile', far_ear=True, far_ear_flat=False):
    """Everything of the head except the separate near ear."""
    parts = []
    if far_ear:
        parts.append(far_ear_local(far_ear_flat))
    clip = f'headclip{uid}'
    defs = f'<clipPath id="{clip}"><path d="{HEAD_D}"/></clipPath>'
    parts.append(path(HEAD_D, fill=FUR))
    det = []
    # shadow under the jaw / back of the head
    det.append(path(smooth_closed([(-40, 6), (-26, 18), (-6, 24), (14, 22), (10, 34), (-40, 34)], 0.8),
                    fill=SHADE))
    # cream muzzle and cheek
    det.append(path(smooth_closed([(6, 8), (16, -1), (30, -3), (42, 6), (36, 20), (22, 28),
                                   (4, 26), (-2, 17)], 0.9), fill=CREAM))
    # forehead and back-of-head stripes
    det.append(path(wedge((-3, -31), (0, -17), 6.5), fill=STRIPE))
    det.append(path(wedge((8, -30), (8, -18.5), 5.5), fill=STRIPE))
    det.append(path(wedge((-14, -30), (-10, -19), 5.5), fill=STRIPE))
    det.append(path(wedge((-39, -4), (-25, -2), 6), fill=STRIPE))
    det.append(path(wedge((-38, 7), (-26, 6), 5.5), fill=STRIPE))
    parts.append(f'<g clip-path="url(#{clip})">' + ''.join(det) + '</g>')
    parts.append(path(HEAD_D, stroke=OUT))
    # blush
    parts.append(ellipse(9, 11.5, 5.5, 3.2, fill=BLUSH, extra=' opacity="0.55"'))
    # eyes
    if eyes == 'open':
        parts.append(eye(6, -4, 7.2, 9.4))
        parts.append(eye(25.5, -4.5, 5.3, 8.6, look=1.2))
    elif eyes == 'wide':
        parts.append(eye(6, -5, 7.6, 10))
        parts.append(eye(25.5, -5.5, 5.6, 9.2, look=1.2))
    elif eyes == 'closed':   # peaceful sleep
        parts.append(path('M0 -2Q6 4 12 -2', stroke=OUT, sw=3.2))
        parts.append(path('M21 -2.5Q25.5 2.5 30 -2.5', stroke=OUT, sw=3.2))
    elif eyes == 'happy':    # squint on landing
        parts.append(path('M0 -1Q6 -8 12 -1', stroke=OUT, sw=3.4))
        parts.append(path('M21 -1.5Q25.5 -7.5 30 -1.5', stroke=OUT, sw=3.4))
    elif eyes == 'focus':    # ducking: eyes open under lowered lids
        parts.append(eye(6, -3, 7.2, 8.6))
        parts.append(eye(25.5, -3.5, 5.3, 7.9, look=1.2))
        parts.append(path('M-2 -9.5Q6 -14 14 -10.5L14 -16L-2 -16Z', fill=FUR))
        parts.append(path('M20 -10Q26 -13 31 -10L31 -16L20 -16Z', fill=FUR))
        parts.append(path('M-2 -9.5Q6 -14 14 -10.5', stroke=OUT, sw=3))
        parts.append(path('M20 -10Q26 -13 31 -10', stroke=OUT, sw=3))
    # nose and mouth
    parts.append(path('M30.5 3.2Q34.5 1.6 38.5 3.4Q38.6 5.4 35.6 7.6Q34.5 8.3 33.5 7.5Q30.6 5.5 30.5 3.2Z',
                      fill=PINK, stroke=OUT, sw=2.2))
    if mouth == 'smile':
        parts.append(path('M34.6 8.2L34.6 10.6Q32.2 14 28.8 12.3M34.6 10.6Q36.6 13.4 39 11.8',
                          stroke=OUT, sw=2.2))
    elif mouth == 'open':
        parts.append(path('M29.8 11.2Q34.6 10.2 38.6 11.2Q37.6 18.4 34 18.6Q30.6 18.4 29.8 11.2Z',
                          fill='#b4505f', stroke=OUT, sw=2.2))
        parts.append(path('M31.6 15.6Q34 14 36.6 15.4Q35.8 18.2 34 18.2Q32.2 18.1 31.6 15.6Z', fill='#f48fa0'))
        parts.append(path('M34.6 8.2L34.6 10.6', stroke=OUT, sw=2.2))
    elif mouth == 'sleep':
        parts.append(path('M34.6 8.2L34.6 10Q32.6 12.6 30 11.6M34.6 10Q36.4 12.2 38.4 11.2',
                          stroke=OUT, sw=2))
    # whiskers
    w = [('M33 13.5Q40 11 46 10', 1.8), ('M33 15.5Q40 15.5 46.5 17', 1.8),
         ]
    for d, s in w:
        parts.append(path(d, stroke=OUT, sw=s))
    return ''.join(parts), defs


def limb(pts, width, color, sock, paw=None, sock_from=0.72, outline=True):
    """A leg as a thick round stroke with a sock and a paw ellipse.
    Returns (outline_layer, fill_layer)."""
    d = smooth_open(pts, 0.7)
    o = [path(d, stroke=OUT, sw=width + 2 * SW)]
    fl = [path(d, stroke=color, sw=width)]
    # sock over the lower part of the last segment
    a, b = pts[-2], pts[-1]
    s0 = (a[0] + (b[0] - a[0]) * sock_from, a[1] + (b[1] - a[1]) * sock_from)
    fl.append(path(f'M{pt(s0)}L{pt(b)}', stroke=sock, sw=width))
    if paw:
        cx, cy, rx, ry, rot = paw
        o.append(ellipse(cx, cy, rx, ry, fill=OUT, stroke=OUT, sw=2 * SW, rot=rot))
        fl.append(ellipse(cx, cy, rx, ry, fill=sock, rot=rot))
    return ''.join(o), ''.join(fl)


def tail(pts, width, color=FUR, stripes=True):
    d = smooth_open(pts, 0.9)
    s = [path(d, stroke=OUT, sw=width + 2 * SW), path(d, stroke=color, sw=width)]
    if stripes:
        s.append(path(d, stroke=STRIPE, sw=width,
                      cap='butt', extra=' stroke-dasharray="6 9" stroke-dashoffset="-14"'))
        # darker tip
        a, b = pts[-2], pts[-1]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        k = max(0.0, 1 - 9 / L)
        tip0 = (a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k)
        s.append(path(f'M{pt(tip0)}L{pt(b)}', stroke=STRIPE, sw=width))
    return ''.join(s)


def shape_svg(sh, **kw):
    kind = sh[0]
    if kind == 'e':
        _, cx, cy, rx, ry, rot = sh
        return ellipse(cx, cy, rx, ry, rot=rot, **kw)
    if kind == 'p':
        return path(smooth_closed(sh[1], sh[2] if len(sh) > 2 else 1.0), **kw)
    raise ValueError(kind)
