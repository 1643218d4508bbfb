# Brute-force check of nearest-vertex answers (flatten_bench --nearest-random ... --answers):
# for each point, every polygon and box below the cell near it is measured edge by edge,
# without trusting any pruning of ours, and the nearest distance must equal ours, with our
# point lying on the geometry. A point without an answer must have no geometry at all.
#
#   klayout -b -r check_snap.py -rd in=FILE -rd answers=ANSWERS.jsonl [-rd cell=NAME]
#
# Prints one JSON line: points checked, mismatches (the first few in full). Exits 1 on any.
import json
import math
import sys

import pya


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


try:
    ly = pya.Layout()
    ly.read(globals()["in"])
    name = globals().get("cell")
    cell = ly.cell(name) if name else ly.top_cells()[0]
    dbu = ly.dbu
    layers = list(ly.layer_indexes())
    checked, bad = 0, []
    for line in open(answers):
        a = json.loads(line)
        x, y = a["x"], a["y"]
        if a["nearest"] is None:
            if not cell.bbox().empty():
                bad.append({"point": [x, y], "why": "no answer although the cell has geometry"})
            checked += 1
            continue
        d = a["distance"]
        reach = d * (1 + 1e-9) + 2 * dbu
        box = pya.DBox(x - reach, y - reach, x + reach, y + reach)
        best = float("inf")
        on_geometry = float("inf")
        nx, ny = a["nearest"]
        for li in layers:
            it = cell.begin_shapes_rec_overlapping(li, box)
            it.shape_flags = pya.Shapes.SPolygons | pya.Shapes.SBoxes
            while not it.at_end():
                poly = it.shape().polygon.transformed(it.trans())
                for e in poly.each_edge():
                    ax, ay, bx, by = e.p1.x * dbu, e.p1.y * dbu, e.p2.x * dbu, e.p2.y * dbu
                    best = min(best, seg_dist(x, y, ax, ay, bx, by))
                    on_geometry = min(on_geometry, seg_dist(nx, ny, ax, ay, bx, by))
                it.next()
        tol = 1e-9 * (1 + abs(x) + abs(y) + d)
        if abs(best - d) > tol or on_geometry > tol:
            bad.append({"point": [x, y], "ours": d, "brute_force": best, "our_point_off_by": on_geometry})
        checked += 1
    print(json.dumps({"ok": not bad, "error": None, "checked": checked, "mismatches": len(bad), "first": bad[:5]}))
    sys.exit(0 if not bad else 1)
except SystemExit:
    raise
except Exception as e:
    print(json.dumps({"ok": False, "error": str(e)}))
    sys.exit(1)
