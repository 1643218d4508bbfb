# KLayout's full-view drawing of a layout, for comparing with draw_bench.
#
#   klayout -b -r draw_bench.py -rd in=FILE [-rd size=WxH] [-rd png=OUT.png]
#
# Loads the file into a LayoutView, shows every hierarchy level, fits the first top
# cell and saves one picture (1920x1080 unless asked): draw_s is the save_image call
# alone. Prints one JSON line: load_s, draw_s, peak_rss_kb.
import json
import os
import resource
import sys
import tempfile
import time

import pya

try:
    w, h = [int(v) for v in globals().get("size", "1920x1080").split("x")]
    png = globals().get("png")
    out = png or os.path.join(tempfile.gettempdir(), "klayout_draw_bench_%d.png" % os.getpid())
    t0 = time.perf_counter()
    lv = pya.LayoutView()
    lv.load_layout(globals()["in"], True)
    lv.max_hier()
    lv.zoom_fit()
    t1 = time.perf_counter()
    lv.save_image(out, w, h)
    t2 = time.perf_counter()
    if not png:
        os.unlink(out)
    print(json.dumps({
        "file": globals()["in"], "ok": True, "error": None,
        "load_s": round(t1 - t0, 3), "draw_s": round(t2 - t1, 3),
        "peak_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
    }))
except Exception as e:
    print(json.dumps({"file": globals().get("in"), "ok": False, "error": str(e)}))
    sys.exit(1)
