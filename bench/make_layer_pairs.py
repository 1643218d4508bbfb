#!/usr/bin/env python3
"""Writes a GDS-II file with one rectangle on each of many (layer, datatype) pairs, for
timing how loading and drawing scale with the number of pairs.

    make_layer_pairs.py OUT.gds [--pairs N] [--structures S]

Pair k is (k // 256, k % 256). With one structure (the default) all rectangles sit in
it; with S structures pair k goes to structure k % S and a top structure TOP places
every one of them once.
"""
import argparse
import os
import struct


def record(rtype, dtype, payload=b""):
    return struct.pack(">HBB", 4 + len(payload), rtype, dtype) + payload


def i16(rtype, *values):
    return record(rtype, 2, struct.pack(">%dh" % len(values), *values))


def i32(rtype, *values):
    return record(rtype, 3, struct.pack(">%di" % len(values), *values))


def name(rtype, text):
    data = text.encode()
    if len(data) % 2:
        data += b"\0"
    return record(rtype, 6, data)


def real8(value):
    """GDS-II eight-byte real: base-16 exponent excess 64, 56-bit mantissa."""
    if value == 0:
        return b"\0" * 8
    exponent = 64
    while value >= 1:
        value /= 16
        exponent += 1
    while value < 1 / 16:
        value *= 16
        exponent -= 1
    return bytes([exponent]) + int(round(value * (1 << 56))).to_bytes(7, "big")


DATES = (126, 1, 1, 0, 0, 0) * 2


def write_whole(path, parts):
    """Writes the records under a temporary name and renames it: no reader sees half a file."""
    tmp = path + ".tmp%d" % os.getpid()
    with open(tmp, "wb") as f:
        f.write(b"".join(parts))
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--pairs", type=int, default=65536)
    ap.add_argument("--structures", type=int, default=1)
    a = ap.parse_args()
    if not 1 <= a.pairs <= 65536 or a.structures < 1:
        ap.error("pairs must lie in 1..65536 and structures be at least 1")
    cells = [[] for _ in range(a.structures)]
    for k in range(a.pairs):
        cells[k % a.structures].append(k)
    out = [i16(0, 600), i16(1, *DATES), name(2, "PAIRS"), record(3, 5, real8(0.001) + real8(1e-9))]
    for s, pairs in enumerate(cells):
        out += [i16(5, *DATES), name(6, "C%d" % s if a.structures > 1 else "TOP")]
        for k in pairs:
            x, y = (k % 256) * 20, (k // 256) * 20
            out += [record(8, 0), i16(13, k // 256), i16(14, k % 256),
                    i32(16, x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y), record(17, 0)]
        out.append(record(7, 0))
    if a.structures > 1:
        out += [i16(5, *DATES), name(6, "TOP")]
        for s in range(a.structures):
            out += [record(10, 0), name(18, "C%d" % s), i32(16, 0, 0), record(17, 0)]
        out.append(record(7, 0))
    out.append(record(4, 0))
    write_whole(a.out, out)


if __name__ == "__main__":
    main()
