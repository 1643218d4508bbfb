# Writes every GDS-II and OASIS file of the test data with our GDS-II writer (through
# layout_bench --write) and reads both the original and the copy in KLayout, comparing
# the flattened geometry of every top cell on every layer (paths as the polygons they
# paint, so path ends count) and the texts. A tool for checking, not a test.
#
#   klayout -b -r bench/klayout/readback_check.py [-rd data=DIR] [-rd bench=PATH] [-rd only=SUBSTRING]
#                                                 [-rd tolerance=DBU]
#
# data defaults to ../shared/testdata beside the project, bench to build/bench/layout_bench.
# With a tolerance, differences that are only slivers thinner than twice that many database
# units (curves such as OASIS circles turned into polygons by each reader in its own way)
# are listed as APPROX instead of DIFF. Texts that differ only in how many copies sit on
# one spot are APPROX too: KLayout drops the zero displacements of an arbitrary OASIS
# repetition, so coincident copies the file holds come back as one. KLayout's own
# libraries are replaced by empty stand-ins, so that a cell saved as a library or PCell
# variant (KLAYOUT_CONTEXT) is read as the shapes the file stores, as our reader
# reads it, instead of being rebuilt from KLayout's library. Prints one line per file and
# a summary; exits 1 when some copy differs.
import collections
import json
import os
import subprocess
import sys
import tempfile

import pya

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
g = globals()
data = g.get("data") or os.path.join(os.path.dirname(root), "shared", "testdata")
bench = g.get("bench") or os.path.join(root, "build", "bench", "layout_bench")
only = g.get("only") or ""
tolerance = int(g.get("tolerance") or 0)


def layout_files():
    for base, _, names in os.walk(data):
        for n in sorted(names):
            if n.endswith((".gds", ".oas", ".gds.gz", ".oas.gz")) and only in os.path.join(base, n):
                yield os.path.join(base, n)


def hide_libraries():
    for name in pya.Library.library_names():
        stand_in = pya.Library()
        stand_in.description = "empty stand-in: cells keep what the file stores"
        stand_in.register(name)


def read(path):
    ly = pya.Layout()
    ly.read(path)
    return ly


def compare(orig, copy):
    """Differences between two layouts, flattened per top cell of the original, and
    whether every one of them is minor: a sliver within the tolerance, or texts the copy
    holds more often on the same spot (never fewer)."""
    problems = []
    minor = True
    copy_cells = {c.name: c for c in copy.each_cell()}
    pairs = {}
    for ly, side in ((orig, 0), (copy, 1)):
        for li in ly.layer_indexes():
            info = ly.get_info(li)
            pairs.setdefault((info.layer, info.datatype), [None, None])[side] = li
    for top in orig.top_cells():
        other = copy_cells.get(top.name)
        if other is None:
            problems.append("top cell %s missing" % top.name)
            continue
        for (layer, datatype), (la, lb) in sorted(pairs.items()):
            ra = pya.Region(top.begin_shapes_rec(la)) if la is not None else pya.Region()
            rb = pya.Region(other.begin_shapes_rec(lb)) if lb is not None else pya.Region()
            ra.merged_semantics = True
            rb.merged_semantics = True
            diff = ra ^ rb
            if not diff.is_empty():
                problems.append("%s %d/%d: geometry differs by %d polygons, area %g dbu^2"
                                % (top.name, layer, datatype, diff.count(), diff.area()))
                minor = minor and tolerance > 0 and diff.sized(-tolerance).is_empty()
            ta = sorted((t.string, t.x, t.y) for t in pya.Texts(top.begin_shapes_rec(la)).each()) if la is not None else []
            tb = sorted((t.string, t.x, t.y) for t in pya.Texts(other.begin_shapes_rec(lb)).each()) if lb is not None else []
            if ta != tb:
                ca, cb = collections.Counter(ta), collections.Counter(tb)
                if set(ca) == set(cb) and all(cb[t] >= n for t, n in ca.items()):
                    problems.append("%s %d/%d: texts differ only in coincident copies (%d against %d)"
                                    % (top.name, layer, datatype, len(ta), len(tb)))
                else:
                    problems.append("%s %d/%d: texts differ (%d against %d)" % (top.name, layer, datatype, len(ta), len(tb)))
                    minor = False
    return problems, minor


hide_libraries()
failed = 0
approx = 0
checked = 0
skipped = 0
with tempfile.TemporaryDirectory() as tmp:
    for path in layout_files():
        name = os.path.relpath(path, data)
        out = os.path.join(tmp, "copy.gds")
        run = subprocess.run([bench, path, "--write", out], capture_output=True, text=True)
        try:
            figures = json.loads(run.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            figures = {"ok": False, "error": run.stderr.strip()}
        if not figures.get("ok"):
            print("SKIP %s: not loaded here (%s)" % (name, figures.get("error")))
            skipped += 1
            continue
        try:
            orig = read(path)
        except Exception as e:  # KLayout refuses it too
            print("SKIP %s: KLayout cannot read the original (%s)" % (name, str(e).splitlines()[0]))
            skipped += 1
            continue
        checked += 1
        problems, minor = compare(orig, read(out))
        if problems:
            if minor:
                approx += 1
            else:
                failed += 1
            print("%s %s" % ("APPROX" if minor else "DIFF", name))
            for p in problems[:10]:
                print("     " + p)
            if len(problems) > 10:
                print("     ... %d more" % (len(problems) - 10))
        else:
            print("OK   %s" % name)
print("checked %d, differing %d, slivers or coincident copies only %d, skipped %d" % (checked, failed, approx, skipped))
sys.exit(1 if failed else 0)
