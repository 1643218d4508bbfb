# Compares an extracted window with KLayout's clip of the same window: per layer, the XOR
# of (ours AND window) with (theirs AND window), and the texts of both in the window.
#
#   klayout -b -r xor_window.py -rd a=OURS.gds -rd b=THEIRS.gds -rd box=X1,Y1,X2,Y2 [-rd acell=NAME] [-rd bcell=NAME]
#
# Prints one JSON line: layers compared, layers that differ (with the XOR's polygon count
# and area in square user units), text counts of both. Exits 1 when anything differs.
import json
import sys

import pya


def top_of(ly, name):
    if name:
        c = ly.cell(name)
        if c is None:
            raise RuntimeError("no cell %s" % name)
        return c
    tops = ly.top_cells()
    if len(tops) != 1:
        raise RuntimeError("%d top cells: name one" % len(tops))
    return tops[0]


def region(ly, cell, li):
    # Region(iterator) ignores the cell in KLayout 0.28: insert instead.
    r = pya.Region()
    r.insert(cell.begin_shapes_rec(li))
    return r


def texts(ly, cell, box):
    n = 0
    for li in ly.layer_indexes():
        it = cell.begin_shapes_rec(li)
        it.shape_flags = pya.Shapes.STexts
        while not it.at_end():
            t = it.shape().text.transformed(it.trans())
            if box.contains(t.trans.disp.to_p()):
                n += 1
            it.next()
    return n


try:
    la = pya.Layout()
    la.read(a)
    lb = pya.Layout()
    lb.read(b)
    ca = top_of(la, globals().get("acell"))
    cb = top_of(lb, globals().get("bcell"))
    x1, y1, x2, y2 = [float(v) for v in box.split(",")]
    dbox = pya.DBox(x1, y1, x2, y2)
    win_a = pya.Region(dbox.to_itype(la.dbu))
    win_b = pya.Region(dbox.to_itype(lb.dbu))
    if abs(la.dbu - lb.dbu) > 1e-15:
        raise RuntimeError("database units differ: %g and %g" % (la.dbu, lb.dbu))
    keys = {}
    for ly, tag in ((la, "a"), (lb, "b")):
        for li in ly.layer_indexes():
            info = ly.get_info(li)
            keys.setdefault((info.layer, info.datatype), {})[tag] = li
    diffs = []
    for (layer, datatype), lis in sorted(keys.items()):
        ra = region(la, ca, lis["a"]) & win_a if "a" in lis else pya.Region()
        rb = region(lb, cb, lis["b"]) & win_b if "b" in lis else pya.Region()
        x = ra ^ rb
        if not x.is_empty():
            diffs.append({"layer": layer, "datatype": datatype, "polygons": x.count(),
                          "area": x.area() * la.dbu * la.dbu})
    ta = texts(la, ca, dbox.to_itype(la.dbu))
    tb = texts(lb, cb, dbox.to_itype(lb.dbu))
    ok = not diffs and ta == tb
    print(json.dumps({"ok": ok, "error": None, "layers": len(keys), "differing": diffs, "texts_a": ta,
                      "texts_b": tb}))
    sys.exit(0 if ok else 1)
except SystemExit:
    raise
except Exception as e:
    print(json.dumps({"ok": False, "error": str(e)}))
    sys.exit(1)
