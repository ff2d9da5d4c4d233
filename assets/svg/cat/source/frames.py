"""Poses of every cat frame on one shared 240 x 160 canvas (feet on the bottom edge)."""
from svglib import *
from catparts import *

W, H = 240, 160
GROUND = 159.5   # paw bottoms (outline included) rest here


def paw_on_ground(x, rx=9.5, ry=6, rot=0):
    return (x, GROUND - ry - SW, rx, ry, rot)


def compose(uid, pose):
    defs = []
    back, mid, front = [], [], []
    hx, hy, hr = pose['head']
    hxf = Xf(hx, hy, hr, pose.get('scale', 1.0))
    if pose.get('tail') and not pose.get('tail_front'):
        back.append(tail(*pose['tail']))
    for leg in pose.get('legs_far', []):
        o, fl = limb(leg[0], leg[1], SHADE, CREAM_SH, leg[2] if len(leg) > 2 else None)
        back.append(o + fl)
    near_o, near_f = [], []
    for leg in pose.get('legs_near', []):
        o, fl = limb(leg[0], leg[1], FUR, CREAM, leg[2] if len(leg) > 2 else None)
        near_o.append(o)
        near_f.append(fl)
    body = pose['body']
    clip = f'bodyclip{uid}'
    defs.append(f'<clipPath id="{clip}">' + ''.join(shape_svg(s) for s in body) + '</clipPath>')
    mid.append(''.join(near_o))
    mid.append(''.join(shape_svg(s, fill=OUT, stroke=OUT, sw=2 * SW) for s in body))
    mid.append(''.join(shape_svg(s, fill=FUR) for s in body))
    if pose.get('details'):
        mid.append(f'<g clip-path="url(#{clip})">' + ''.join(pose['details']) + '</g>')
    mid.append(''.join(near_f))
    for extra in pose.get('over_legs', []):
        mid.append(extra)
    if pose.get('tail') and pose.get('tail_front') == 'under_head':
        mid.append(tail(*pose['tail']))
    head_svg, head_defs = head_local(uid, pose.get('eyes', 'open'), pose.get('mouth', 'smile'),
                                     True, pose.get('far_ear_flat', False))
    defs.append(head_defs)
    front.append(f'<g transform="{hxf.attr()}">{head_svg}</g>')
    if pose.get('tail') and pose.get('tail_front') == 'over_head':
        front.append(tail(*pose['tail']))
    for extra in pose.get('front', []):
        front.append(extra)
    body_svg = ''.join(back) + '\n' + ''.join(mid) + '\n' + ''.join(front) + '\n'
    anchors = {
        'hat': [round(v, 1) for v in hxf.apply(HAT_PT)],
        'neck': [round(v, 1) for v in hxf.apply(pose.get('neck_pt', NECK_PT))],
        'ear': [round(v, 1) for v in hxf.apply(EAR_PT)],
    }
    if hr:
        anchors['hatAngle'] = [round(-hr, 1), 0]
    return svg_doc(pose.get('w', W), pose.get('h', H), body_svg, ''.join(defs)), anchors


def stripes_on_back(xs, top, length, lean=3, width=6.5):
    return [path(wedge((x, top - 6), (x + lean, top + length), width), fill=STRIPE) for x in xs]


POSES = {}


def thigh_art(cx, cy, rx, ry, rot=0):
    """Near hind thigh: fur over the leg's top plus a soft contour on its front."""
    import math
    pts = []
    for k in range(7):
        a = math.radians(-70 + k * 25)
        x, y = rx * math.cos(a), ry * math.sin(a)
        r = math.radians(rot)
        pts.append((cx + x * math.cos(r) - y * math.sin(r), cy + x * math.sin(r) + y * math.cos(r)))
    return (ellipse(cx, cy, rx - 1, ry - 1, fill=FUR, rot=rot) +
            path(smooth_open(pts), stroke=SHADE, sw=3.2))


def run_pose(head, torso, rump, chest, neck, thigh, tail_pts, far, near, belly, stripe_top, **kw):
    body = [('e',) + torso, ('e',) + rump, ('e',) + chest, ('e',) + neck, ('e',) + thigh]
    tx = torso[0]
    p = dict(head=head, body=body,
             details=[path(smooth_closed(belly, 0.9), fill=CREAM)]
             + stripes_on_back([tx - 26, tx - 9, tx + 8], stripe_top, 14),
             tail=(tail_pts, 12), legs_far=far, legs_near=near,
             over_legs=[thigh_art(*thigh)])
    p.update(kw)
    return p


# --- Run cycle -------------------------------------------------------------
# 0: stretched stride, front paw reaching forward, hind leg pushing back.
POSES['CatSprites_NoEar_0'] = run_pose(
    head=(184, 80, -2),
    torso=(121, 113, 50, 22, -3), rump=(82, 114, 26, 22, 0), chest=(156, 111, 25, 23, 0),
    neck=(168, 97, 15, 22, 35), thigh=(84, 118, 17, 19, 20),
    tail_pts=[(62, 107), (44, 101), (30, 87), (24, 71), (28, 59)],
    far=[([(150, 118), (174, 130), (196, 142)], 13, (199, 143, 8.5, 5.5, 25)),
         ([(86, 122), (68, 134), (52, 149)], 13, paw_on_ground(49, 8.5, 5.5))],
    near=[([(160, 116), (184, 132), (206, 144)], 14, (209, 145, 9, 6, 20)),
          ([(84, 124), (60, 132), (36, 140)], 14, (32, 142, 9, 6, -20))],
    belly=[(104, 124), (140, 118), (176, 112), (176, 140), (120, 142)], stripe_top=91)

# 1: gathered, legs crossing under the body, back rounded.
POSES['CatSprites_NoEar_1'] = run_pose(
    head=(178, 76, 3),
    torso=(120, 108, 46, 24, 0), rump=(86, 111, 25, 22, 0), chest=(151, 110, 25, 23, 0),
    neck=(164, 95, 15, 22, 30), thigh=(88, 116, 17, 19, -10),
    tail_pts=[(64, 104), (46, 96), (34, 82), (30, 66), (35, 53)],
    far=[([(146, 118), (140, 134), (136, 148)], 13, paw_on_ground(139, 8.5, 5.5)),
         ([(92, 122), (104, 136), (102, 148)], 13, paw_on_ground(107, 8.5, 5.5))],
    near=[([(156, 116), (148, 134), (128, 146)], 14, paw_on_ground(125)),
          ([(88, 124), (108, 136), (112, 146)], 14, paw_on_ground(116))],
    belly=[(104, 124), (140, 116), (172, 108), (172, 138), (120, 140)], stripe_top=84)

# 2: between 0 and 1 (front paw planted under the chest, hind legs swinging in).
POSES['CatSprites_NoEar_2'] = run_pose(
    head=(182, 78, 0),
    torso=(121, 110, 49, 23, -1), rump=(84, 112, 26, 22, 0), chest=(155, 109, 25, 23, 0),
    neck=(167, 95, 15, 22, 33), thigh=(86, 117, 17, 19, 5),
    tail_pts=[(63, 105), (44, 99), (31, 85), (26, 69), (30, 56)],
    far=[([(150, 118), (150, 134), (144, 146)], 13, (146, 147, 8.5, 5.5, 10)),
         ([(90, 122), (80, 136), (70, 142)], 13, (67, 143, 8.5, 5.5, -20))],
    near=[([(160, 116), (164, 134), (166, 148)], 14, paw_on_ground(170)),
          ([(86, 124), (76, 136), (90, 140)], 14, (93, 140, 9, 6, 10))],
    belly=[(104, 124), (140, 117), (175, 110), (175, 139), (120, 141)], stripe_top=88)

# 3: between 1 and 0 (hind paw pushing off, front legs reaching out).
POSES['CatSprites_NoEar_3'] = run_pose(
    head=(185, 80, -3),
    torso=(121, 112, 50, 23, -3), rump=(82, 114, 26, 22, 0), chest=(157, 110, 25, 23, 0),
    neck=(169, 96, 15, 22, 36), thigh=(84, 118, 17, 19, 25),
    tail_pts=[(62, 107), (43, 102), (28, 90), (21, 74), (23, 61)],
    far=[([(152, 118), (168, 132), (182, 140)], 13, (185, 141, 8.5, 5.5, 30)),
         ([(88, 122), (92, 136), (94, 148)], 13, paw_on_ground(98, 8.5, 5.5))],
    near=[([(160, 116), (180, 122), (194, 136)], 14, (197, 138, 9, 6, 40)),
          ([(84, 124), (72, 136), (62, 146)], 14, paw_on_ground(59))],
    belly=[(104, 124), (140, 118), (177, 111), (177, 140), (120, 142)], stripe_top=90)

# --- Jump ------------------------------------------------------------------
# 10: leap, body tilted up, front legs forward, hind legs trailing, tail up.
POSES['CatSprites_NoEar_10'] = run_pose(
    head=(187, 58, -10), eyes='wide', mouth='open',
    torso=(122, 100, 52, 22, -16), rump=(80, 112, 25, 22, -16), chest=(159, 89, 25, 23, -16),
    neck=(171, 75, 15, 22, 25), thigh=(82, 116, 17, 19, 35),
    tail_pts=[(60, 106), (42, 92), (32, 72), (33, 50), (42, 34)],
    far=[([(156, 98), (178, 104), (198, 102)], 13, (201, 101, 8.5, 5.5, -5)),
         ([(86, 122), (70, 138), (58, 150)], 13, (55, 151, 8.5, 5.5, -40))],
    near=[([(164, 94), (186, 98), (208, 92)], 14, (211, 91, 9, 6, -15)),
          ([(80, 122), (60, 136), (42, 146)], 14, (38, 148, 9, 6, -35))],
    belly=[(104, 118), (140, 102), (176, 86), (182, 114), (120, 136)], stripe_top=84)

# 11: falling, front legs reaching down for the ground, hind legs tucked in.
POSES['CatSprites_NoEar_11'] = run_pose(
    head=(182, 84, 6),
    torso=(120, 104, 49, 23, 9), rump=(82, 98, 25, 22, 9), chest=(156, 111, 25, 23, 9),
    neck=(167, 99, 15, 22, 40), thigh=(86, 104, 17, 19, -20),
    tail_pts=[(62, 95), (45, 82), (38, 62), (44, 46), (56, 38)],
    far=[([(150, 120), (162, 136), (168, 146)], 13, (171, 147, 8.5, 5.5, 15)),
         ([(92, 110), (104, 126), (100, 138)], 13, (104, 140, 8.5, 5.5, 10))],
    near=[([(160, 120), (176, 134), (182, 146)], 14, paw_on_ground(186)),
          ([(88, 110), (100, 124), (94, 138)], 14, (98, 140, 9, 6, 10))],
    belly=[(104, 112), (140, 114), (176, 118), (170, 142), (120, 134)], stripe_top=80)

# --- Landing squash ----------------------------------------------------------
POSES['CatLanding_0'] = run_pose(
    head=(186, 97, 3), eyes='happy',
    torso=(120, 124, 56, 21, 0), rump=(78, 126, 26, 21, 0), chest=(161, 124, 25, 21, 0),
    neck=(172, 112, 16, 20, 40), thigh=(80, 130, 18, 17, 10),
    tail_pts=[(58, 121), (38, 116), (24, 104), (20, 90), (25, 80)],
    far=[([(152, 132), (160, 142), (160, 148)], 13, paw_on_ground(165, 8.5, 5.5)),
         ([(86, 136), (70, 144), (66, 148)], 13, paw_on_ground(70, 8.5, 5.5))],
    near=[([(162, 132), (172, 142), (174, 148)], 14, paw_on_ground(180, 10, 6)),
          ([(82, 136), (96, 144), (98, 148)], 14, paw_on_ground(102, 10, 6))],
    belly=[(100, 136), (140, 130), (180, 124), (180, 150), (120, 150)], stripe_top=104)

# --- Duck --------------------------------------------------------------------
# 0: flat crouch, chin low, far ear laid back.
POSES['CatDuckingSprites_NoEar_0'] = run_pose(
    head=(184, 131, 3), eyes='focus', far_ear_flat=True, neck_pt=(-15, 23),
    torso=(114, 137, 58, 18, 0), rump=(68, 138, 22, 18, 0), chest=(152, 139, 24, 17, 0),
    neck=(162, 136, 16, 16, 0), thigh=(72, 142, 16, 14, 0),
    tail_pts=[(52, 141), (36, 147), (22, 148), (15, 141)],
    far=[([(146, 146), (160, 150)], 12, paw_on_ground(164, 9, 5)),
         ([(80, 148), (62, 150)], 12, paw_on_ground(60, 9, 5))],
    near=[([(154, 148), (170, 151)], 13, paw_on_ground(176, 9.5, 5)),
          ([(74, 150), (88, 152)], 13, paw_on_ground(92, 9.5, 5))],
    belly=[(96, 150), (140, 146), (180, 144), (170, 160), (110, 160)], stripe_top=122)

# 1: on the way down (or up): half crouch.
POSES['CatDuckingSprites_NoEar_1'] = run_pose(
    head=(184, 112, 2), far_ear_flat=True,
    torso=(116, 126, 55, 21, 0), rump=(73, 128, 24, 21, 0), chest=(155, 127, 24, 21, 0),
    neck=(166, 118, 16, 19, 20), thigh=(76, 132, 17, 16, 5),
    tail_pts=[(56, 128), (38, 132), (24, 129), (16, 119)],
    far=[([(150, 134), (158, 146), (160, 148)], 13, paw_on_ground(165, 8.5, 5.5)),
         ([(84, 138), (68, 146), (64, 148)], 13, paw_on_ground(67, 8.5, 5.5))],
    near=[([(158, 134), (168, 146), (170, 148)], 14, paw_on_ground(175)),
          ([(78, 138), (92, 146), (94, 148)], 14, paw_on_ground(98))],
    belly=[(98, 140), (140, 134), (180, 130), (178, 156), (116, 156)], stripe_top=110)


# --- Asleep (curled up on the spot) -------------------------------------------
def sleep_pose(breath):
    b = breath
    return dict(
        head=(178, 127 - 2 * b, 9), eyes='closed', mouth='sleep', far_ear_flat=False, neck_pt=(-15, 23),
        body=[('e', 116, 130 - b, 60 + b, 29 + b, 0), ('e', 80, 124 - b, 31 + b, 30 + b, 0),
              ('e', 150, 136 - b, 30, 22 + b, 0)],
        details=[path(smooth_closed([(110, 150), (150, 142), (190, 140), (180, 170), (110, 170)], 0.9), fill=CREAM)]
                + stripes_on_back([92, 110, 128], 101 - 2 * b, 16, lean=0, width=7),
        legs_near=[([(176, 148), (198, 150)], 13, paw_on_ground(201, 9.5, 5.5))],
        legs_far=[([(166, 148), (186, 150)], 12, paw_on_ground(190, 9, 5))],
        over_legs=[thigh_art(86, 134 - b, 22, 20, 0)],
        tail=([(60, 146), (72, 153), (110, 154), (145, 152), (164, 146)], 12),
        tail_front='under_head',
    )


POSES['CatPieces_2'] = sleep_pose(0)
POSES['CatPieces_3'] = sleep_pose(1.5)


def write_all(outdir):
    import json
    meta = {}
    for name, pose in POSES.items():
        svg, anchors = compose(name.replace('_', ''), pose)
        open(f'{outdir}/{name}.svg', 'w').write(svg)
        meta[name] = {'pivot': [0.5, 0.0], 'anchors': anchors}
    return meta


if __name__ == '__main__':
    import sys, json
    print(json.dumps(write_all(sys.argv[1]), indent=1))


# --- Shop preview: sitting, three-quarter, drawn at run scale then doubled ----
PREVIEW_SCALE = 2.0
PW, PH = 150, 150
PDY = 5      # headroom so the far ear fits; the preview is drawn on a 150 x 145 layout
PG = 144.6   # paw bottoms


def ppaw(x, rx=9.5, ry=6, rot=0):
    return (x, PG - ry - SW, rx, ry, rot)


PREVIEW = dict(
    w=PW, h=PH, head=(86, 42.5, 0),
    body=[('e', 64, 102, 36, 38, 0), ('e', 86, 88, 22, 30, -8), ('e', 78, 70, 15, 18, 20),
          ('e', 52, 118, 28, 25, 0)],
    details=[path(smooth_closed([(82, 64), (100, 72), (106, 96), (98, 124), (84, 126), (78, 98)], 0.9), fill=CREAM)]
            + [path(wedge((26, 88 + k * 13), (40, 92 + k * 13), 7), fill=STRIPE) for k in range(3)]
            + [path(wedge((50, 62), (52, 76), 6.5), fill=STRIPE)],
    legs_far=[([(100, 96), (104, 118), (106, 134)], 13, ppaw(108, 9, 5.5))],
    legs_near=[([(86, 100), (88, 120), (88, 134)], 14.5, ppaw(89, 10, 6))],
    over_legs=[thigh_art(50, 116, 26, 23, 0),
               ellipse(62, PG - 5.5 - SW, 11, 5.5, fill=OUT, stroke=OUT, sw=2 * SW),
               ellipse(62, PG - 5.5 - SW, 11, 5.5, fill=CREAM)],
    tail=([(30, 121), (26, 131), (44, 134), (64, 134), (78, 129), (82, 121)], 11),
    tail_front='under_head',
)


def write_preview(outdir):
    svg, anchors = compose('preview', PREVIEW)
    # double everything: same drawing, twice the size, so items scale by exactly 2
    import re
    inner = re.search(r'viewBox="[^"]*">\n(.*)</svg>', svg, re.S).group(1)
    doc = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{PW * 2}" height="{PH * 2}" '
           f'viewBox="0 0 {PW * 2} {PH * 2}">\n<g transform="scale(2) translate(0 {PDY})">\n{inner}</g>\n</svg>\n')
    open(f'{outdir}/CatPreview.svg', 'w').write(doc)
    a = {k: [round(val[0] * 2, 1), round((val[1] + PDY) * 2, 1)] if k != 'hatAngle' else val
         for k, val in anchors.items()}
    return {'pivot': [0.5, 0.0], 'anchors': a}
