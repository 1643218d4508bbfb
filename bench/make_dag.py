#!/usr/bin/env python3
"""Writes a GDS-II file with a deep, shared hierarchy for structtree_bench.

TOP places 4 structures of level 1; each of LEVELS levels holds WIDTH structures, and
every structure of a level places 4 structures of the next one (the last level holds a
rectangle only). TOP therefore has (4^(LEVELS+1) - 4) / 3 placed instances below it in
LEVELS + 1 hierarchy levels, while the file stays small.

    make_dag.py OUT.gds [--levels 24] [--width 2000]

The file is written under a temporary name and renamed when complete.
"""
import argparse

from make_layer_pairs import i16, i32, name as text, real8, record, write_whole


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    p.add_argument("--levels", type=int, default=24)
    p.add_argument("--width", type=int, default=2000)
    a = p.parse_args()
    dates = (124, 1, 1, 0, 0, 0) * 2
    parts = [i16(0, 600), i16(1, *dates), text(2, "DAG"), record(3, 5, real8(0.001) + real8(1e-9))]

    def name(level, i):
        return "L%d_%d" % (level, i)

    def sref(target, x):
        return record(10, 0) + text(18, target) + i32(16, x, 0) + record(17, 0)

    parts += [i16(5, *dates), text(6, "TOP")]
    parts += [sref(name(1, k), k * 100) for k in range(4)]
    parts.append(record(7, 0))
    for level in range(1, a.levels + 1):
        for i in range(a.width):
            parts += [i16(5, *dates), text(6, name(level, i))]
            parts += [record(8, 0), i16(13, 1), i16(14, 0), i32(16, 0, 0, 0, 10, 10, 10, 10, 0, 0, 0), record(17, 0)]
            if level < a.levels:
                parts += [sref(name(level + 1, (i * 4 + k) % a.width), k * 100) for k in range(4)]
            parts.append(record(7, 0))
    parts.append(record(4, 0))
    write_whole(a.out, parts)


if __name__ == "__main__":
    main()
