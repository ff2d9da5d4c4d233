"""Writes every cat and item sprite plus both sprites.json files.

Usage (from the repository root): python3 assets/svg/cat/source/build.py assets/svg
The SVGs are committed; re-run this only after changing a pose or an item.
"""
import json, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from frames import write_all, write_preview
from ears import ear_svg
import items as I


def dump(meta, path):
    lines = ['{']
    names = list(meta)
    for i, n in enumerate(names):
        m = meta[n]
        anchors = ', '.join(f'"{k}": [{v[0]:g}, {v[1]:g}]' for k, v in m['anchors'].items())
        comma = ',' if i < len(names) - 1 else ''
        lines.append(f'  "{n}": {{"pivot": [{m["pivot"][0]:g}, {m["pivot"][1]:g}], "anchors": {{{anchors}}}}}{comma}')
    lines.append('}')
    open(path, 'w').write('\n'.join(lines) + '\n')


def main(svg_root):
    cat = os.path.join(svg_root, 'cat')
    its = os.path.join(svg_root, 'items')
    os.makedirs(cat, exist_ok=True)
    os.makedirs(its, exist_ok=True)
    meta = write_all(cat)
    doc, pivot = ear_svg(1)
    open(os.path.join(cat, 'CatEar.svg'), 'w').write(doc)
    meta['CatEar'] = {'pivot': pivot, 'anchors': {}}
    meta['CatPreview'] = write_preview(cat)
    doc, pivot = ear_svg(2)
    open(os.path.join(cat, 'CatPreviewEar.svg'), 'w').write(doc)
    meta['CatPreviewEar'] = {'pivot': pivot, 'anchors': {}}
    dump(meta, os.path.join(cat, 'sprites.json'))
    dump(I.write_items(its), os.path.join(its, 'sprites.json'))


if __name__ == '__main__':
    main(sys.argv[1])
