# KLayout's clip + flatten + write of a window, for comparing with extract_bench.
#
#   klayout -b -r clip_window.py -rd in=FILE -rd box=X1,Y1,X2,Y2 [-rd cell=NAME] [-rd out=OUT.gds]
#
# Prints one JSON line: load_s, clip_s (clip, flatten and write), peak_rss_kb, polygons,
# paths, boxes, texts of the clipped cell. Without a cell name the first top cell is used.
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
    top = ly.cell(name) if name else ly.top_cells()[0]
    if top is None:
        raise RuntimeError("no cell %s" % name)
    x1, y1, x2, y2 = [float(v) for v in globals()["box"].split(",")]
    ci = ly.clip(top.cell_index(), pya.DBox(x1, y1, x2, y2))
    ly.flatten(ci, -1, True)
    opt = pya.SaveLayoutOptions()
    opt.format = "GDS2"
    opt.select_cell(ci)
    ly.write(globals().get("out", "/dev/null"), opt)
    t2 = time.time()
    counts = {"polygons": 0, "paths": 0, "boxes": 0, "texts": 0}
    clipped = ly.cell(ci)
    for li in ly.layer_indexes():
        shapes = clipped.shapes(li)
        for s in shapes.each():
            if s.is_polygon():
                counts["polygons"] += 1
            elif s.is_path():
                counts["paths"] += 1
            elif s.is_box():
                counts["boxes"] += 1
            elif s.is_text():
                counts["texts"] += 1
    res = {"ok": True, "error": None, "load_s": round(t1 - t0, 3), "clip_s": round(t2 - t1, 3),
           "peak_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}
    res.update(counts)
    print(json.dumps(res))
except Exception as e:
    print(json.dumps({"ok": False, "error": str(e)}))
    sys.exit(1)
