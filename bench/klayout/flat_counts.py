# KLayout's flat per-layer figures of a cell, for comparing with flatten_bench: the
# polygons and boxes of every layer below the cell (paths and texts left out, as the
# vertex export leaves them out), counted and their areas summed without merging.
#
#   klayout -b -r flat_counts.py -rd in=FILE [-rd cell=NAME]
#
# Prints one JSON line: load_s, flat_s, peak_rss_kb, boundaries and pairs
# [[layer, datatype, count, area]] (areas in square user units).
import json
import resource
import sys
import time

import pya

try:
    t0 = time.time()
    ly = pya.Layout()
    ly.read(globals()["in"])
    t1 = time.time()
    name = globals().get("cell")
    cell = ly.cell(name) if name else ly.top_cells()[0]
    if cell is None:
        raise RuntimeError("no cell %s" % name)
    pairs = []
    total = 0
    for li in ly.layer_indexes():
        info = ly.get_info(li)
        it = cell.begin_shapes_rec(li)
        it.shape_flags = pya.Shapes.SPolygons | pya.Shapes.SBoxes
        # Region(iterator) ignores the cell in KLayout 0.28: insert instead.
        r = pya.Region()
        r.insert(it)
        r.merged_semantics = False
        n = r.count()
        if n == 0:
            continue
        area = 0
        for p in r.each():
            area += p.area()
        total += n
        pairs.append([info.layer, info.datatype, n, area * ly.dbu * ly.dbu])
    t2 = time.time()
    pairs.sort()
    print(json.dumps({"ok": True, "error": None, "load_s": round(t1 - t0, 3), "flat_s": round(t2 - t1, 3),
                      "peak_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, "boundaries": total,
                      "pairs": pairs}))
except Exception as e:
    print(json.dumps({"ok": False, "error": str(e)}))
    sys.exit(1)
