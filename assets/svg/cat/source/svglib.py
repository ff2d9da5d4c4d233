"""Small helpers for writing hand-posed flat vector art as clean SVG."""
import math

OUT = '#3b2f3f'      # soft dark outline
SW = 4.5             # outline width (visible)
FUR = '#f2a65a'      # warm ginger
SHADE = '#dd8c44'    # fur on shadow sides / far limbs
STRIPE = '#c46b2a'   # tabby stripes
CREAM = '#fde7c8'    # belly, muzzle, paws
CREAM_SH = '#f0cfa2' # cream on the far side
PINK = '#f48fa0'     # nose
EAR_PINK = '#f7b3be'
EAR_PINK_SH = '#e99aa8'
BLUSH = '#f79aa9'
IRIS = '#8cc63f'
WHITE = '#ffffff'


def f(v):
    s = f'{v:.1f}'
    if s.endswith('.0'):
        s = s[:-2]
    if s == '-0':
        s = '0'
    return s


def pt(p):
    return f'{f(p[0])} {f(p[1])}'


def smooth_closed(pts, t=1.0):
    """Closed Catmull-Rom spline through pts as a cubic Bezier path."""
    n = len(pts)
    d = [f'M{pt(pts[0])}']
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * t / 6, p1[1] + (p2[1] - p0[1]) * t / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * t / 6, p2[1] - (p3[1] - p1[1]) * t / 6)
        d.append(f'C{pt(c1)} {pt(c2)} {pt(p2)}')
    return ''.join(d) + 'Z'


def smooth_open(pts, t=1.0):
    n = len(pts)
    if n == 2:
        return f'M{pt(pts[0])}L{pt(pts[1])}'
    d = [f'M{pt(pts[0])}']
    for i in range(n - 1):
        p0 = pts[i - 1] if i > 0 else pts[0]
        p1, p2 = pts[i], pts[i + 1]
        p3 = pts[i + 2] if i + 2 < n else pts[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) * t / 6, p1[1] + (p2[1] - p0[1]) * t / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * t / 6, p2[1] - (p3[1] - p1[1]) * t / 6)
        d.append(f'C{pt(c1)} {pt(c2)} {pt(p2)}')
    return ''.join(d)


def poly(pts):
    return 'M' + 'L'.join(pt(p) for p in pts) + 'Z'


class Xf:
    """2D affine transform: translate(tx,ty) rotate(deg) scale(s)."""

    def __init__(self, tx=0.0, ty=0.0, rot=0.0, s=1.0):
        self.tx, self.ty, self.rot, self.s = tx, ty, rot, s

    def apply(self, p):
        a = math.radians(self.rot)
        x, y = p[0] * self.s, p[1] * self.s
        return (self.tx + x * math.cos(a) - y * math.sin(a),
                self.ty + x * math.sin(a) + y * math.cos(a))

    def attr(self):
        parts = [f'translate({f(self.tx)} {f(self.ty)})']
        if self.rot:
            parts.append(f'rotate({f(self.rot)})')
        if self.s != 1:
            parts.append(f'scale({f(self.s)})')
        return ' '.join(parts)


def svg_doc(w, h, body, defs=''):
    d = f'<defs>{defs}</defs>\n' if defs else ''
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{f(w)}" height="{f(h)}" '
            f'viewBox="0 0 {f(w)} {f(h)}">\n{d}{body}</svg>\n')


def path(d, fill='none', stroke=None, sw=None, extra='', cap='round'):
    s = f'<path d="{d}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{f(sw if sw is not None else SW)}"'
        s += f' stroke-linejoin="round" stroke-linecap="{cap}"'
    return s + extra + '/>'


def ellipse(cx, cy, rx, ry, fill='none', stroke=None, sw=None, rot=0, extra=''):
    s = f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{f(sw if sw is not None else SW)}"'
    if rot:
        s += f' transform="rotate({f(rot)} {f(cx)} {f(cy)})"'
    return s + extra + '/>'


def circle(cx, cy, r, fill='none', stroke=None, sw=None, extra=''):
    s = f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{f(sw if sw is not None else SW)}"'
    return s + extra + '/>'


def wedge(base, tip, width):
    """A tapered stripe: wide rounded end at base, point at tip."""
    bx, by = base
    tx, ty = tip
    dx, dy = tx - bx, ty - by
    L = math.hypot(dx, dy)
    nx, ny = -dy / L * width / 2, dx / L * width / 2
    ux, uy = dx / L, dy / L
    p1 = (bx + nx, by + ny)
    p2 = (bx - nx, by - ny)
    back = (bx - ux * width * 0.6, by - uy * width * 0.6)
    return (f'M{pt(p1)}Q{pt((bx + nx * 0.6 + ux * L * 0.5, by + ny * 0.6 + uy * L * 0.5))} {pt(tip)}'
            f'Q{pt((bx - nx * 0.6 + ux * L * 0.5, by - ny * 0.6 + uy * L * 0.5))} {pt(p2)}'
            f'Q{pt(back)} {pt(p1)}Z')
