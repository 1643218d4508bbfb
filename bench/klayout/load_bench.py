# KLayout's load of a layout file, for comparing with layout_bench.
#
#   klayout -b -r load_bench.py -rd in=FILE
#
# Prints one JSON line: load_s (pya.Layout().read alone), peak_rss_kb of the whole
# process, cells and top cells. The layout's own memory is peak_rss_kb minus that of the
# same script on an empty file (compare.py does that subtraction).
import json
import resource
import sys
import time

import pya

try:
    t0 = time.perf_counter()
    ly = pya.Layout()
    ly.read(globals()["in"])
    t1 = time.perf_counter()
    print(json.dumps({
        "file": globals()["in"], "ok": True, "error": None,
        "load_s": round(t1 - t0, 3),
        "peak_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
        "cells": ly.cells(), "top_cells": len(ly.top_cells()),
    }))
except Exception as e:  # one JSON line and a non-zero exit on any failure
    print(json.dumps({"file": globals().get("in"), "ok": False, "error": str(e)}))
    sys.exit(1)
