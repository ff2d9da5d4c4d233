"""The separate near-ear sprites (run size and preview size)."""
from svglib import *
from catparts import near_ear_local, EAR_PT

# Ear canvas in head-local units: covers the ear and the fur that sinks into the head.
EAR_BOX = (-35, -55, 34, 45)   # x0, y0, w, h


def ear_svg(scale):
    x0, y0, w, h = EAR_BOX
    body = f'<g transform="scale({f(scale)}) translate({f(-x0)} {f(-y0)})">{near_ear_local()}</g>\n'
    doc = svg_doc(w * scale, h * scale, body)
    pivot = [round((EAR_PT[0] - x0) / w, 4), round(1 - (EAR_PT[1] - y0) / h, 4)]
    return doc, pivot
