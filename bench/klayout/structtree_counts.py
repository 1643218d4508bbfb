# KLayout batch script: the figures structtree_bench prints for a structure, from
# KLayout's own reading of the file, to check them against.
#
#   klayout -b -r bench/klayout/structtree_counts.py -rd file=FILE [-rd top=NAME]
#
# arrivals: placed instances below the structure, one per reference element on every
# path (an array counts once), summed top-down without visiting the instances; levels:
# hierarchy_levels() + 1.
import json

import pya

layout = pya.Layout()
layout.read(file)
top_cell = layout.cell(top) if "top" in globals() else layout.top_cells()[0]
paths = {top_cell.cell_index(): 1}
arrivals = 0
for ci in layout.each_cell_top_down():
    n = paths.get(ci, 0)
    if n == 0:
        continue
    for inst in layout.cell(ci).each_inst():
        child = inst.cell_index
        paths[child] = paths.get(child, 0) + n
        arrivals += n
print(json.dumps({"top": top_cell.name, "arrivals": arrivals, "levels": top_cell.hierarchy_levels() + 1}))
