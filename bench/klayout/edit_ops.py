# KLayout's side of edit_bench: the same kinds of edits, N of each, on the same leaf cell,
# then the whole layout written as GDS-II.
#
#   klayout -b -r edit_ops.py -rd in=FILE -rd leaf=NAME [-rd ops=N] [-rd out=OUT.gds] [-rd seed=S]
#
# Kinds: a 50 x 20 rectangle into the top cell, a placement of the leaf in the top cell, a
# 1000 x 1000 array of the leaf in the top cell, a vertex of a polygon of the leaf moved by
# up to 50 units, a polygon of the leaf moved to another layer. Prints one JSON line:
# load_s, edits_s, write_s, edits_and_write_s and the time of each kind.
import json
import random
import sys
import time

import pya

try:
    ops = int(globals().get("ops", "100"))
    rng = random.Random(int(globals().get("seed", "1")))
    t0 = time.time()
    ly = pya.Layout()
    ly.read(globals()["in"])
    t1 = time.time()
    top = ly.top_cells()[0]
    leaf = ly.cell(globals()["leaf"])
    if leaf is None:
        raise RuntimeError("no cell %s" % globals()["leaf"])
    box = top.bbox()
    lbox = leaf.bbox()
    polys = []
    for li in ly.layer_indexes():
        for s in leaf.shapes(li).each():
            if (s.is_polygon() or s.is_box()) and s.polygon.num_points_hull() >= 4:
                polys.append(s)
    kinds = {}

    start = time.time()
    l100 = ly.layer(100, 0)
    for i in range(ops):
        x = rng.randint(box.left, box.right)
        y = rng.randint(box.bottom, box.top)
        top.shapes(l100).insert(pya.Box(x, y, x + 50, y + 20))
    kinds["box_s"] = time.time() - start

    start = time.time()
    for i in range(ops):
        x = rng.randint(box.left, box.right)
        y = rng.randint(box.bottom, box.top)
        top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(pya.Point(x, y))))
    kinds["sref_s"] = time.time() - start

    start = time.time()
    a = pya.Vector(lbox.width(), 0)
    b = pya.Vector(0, lbox.height())
    for i in range(ops):
        x = rng.randint(box.left, box.right)
        y = rng.randint(box.bottom, box.top)
        top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(pya.Point(x, y)), a, b, 1000, 1000))
    kinds["aref_s"] = time.time() - start

    start = time.time()
    for i in range(ops):
        s = polys[i % len(polys)]
        p = s.polygon
        pts = list(p.each_point_hull())
        k = 1 + i % (len(pts) - 2)
        pts[k] = pya.Point(pts[k].x + rng.randint(-50, 50), pts[k].y + rng.randint(-50, 50))
        s.polygon = pya.Polygon(pts)
    kinds["vertex_s"] = time.time() - start

    start = time.time()
    for i in range(ops):
        s = polys[i % len(polys)]
        s.layer = ly.layer(200 + i % 10, 0)
    kinds["layer_s"] = time.time() - start
    # The cells' boxes, as a viewer needs them after the edits.
    top.bbox()
    t2 = time.time()
    ly.write(globals().get("out", "/dev/null"))
    t3 = time.time()
    res = {"ok": True, "error": None, "ops": ops, "load_s": round(t1 - t0, 3), "edits_s": round(t2 - t1, 3),
           "write_s": round(t3 - t2, 3), "edits_and_write_s": round(t3 - t1, 3)}
    res.update({k: round(v, 3) for k, v in kinds.items()})
    print(json.dumps(res))
except Exception as e:
    print(json.dumps({"ok": False, "error": str(e)}))
    sys.exit(1)
