# Our load or full-view drawing against KLayout's on the same file, interleaved in one run
# (ours, theirs, ours, theirs ...) so that both meet the same machine load; best of N.
#
#   python3 bench/klayout/compare.py load FILE [--runs 5] [--bench build/bench/layout_bench]
#   python3 bench/klayout/compare.py draw FILE [--runs 5] [--bench build/bench/draw_bench] [--size 1920x1080]
#
# load: our layout_bench load_s against KLayout's pya.Layout().read (load_bench.py); ours
#       peak is the whole process, KLayout's layout memory is its peak minus the peak of the
#       same script reading an empty file.
# draw: our draw_bench draw_s against KLayout's LayoutView.save_image (draw_bench.py); the
#       peaks are those of the whole processes, and ours is also given against the peak of
#       our own load of the file (layout_bench).
# Prints one JSON line per run and a last JSON line with the best figures and the ratios.
import argparse
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def run_json(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError("%s: no figures (%s)" % (" ".join(cmd), out.stderr.strip()[-300:]))
    fig = json.loads(lines[-1])
    if not fig.get("ok"):
        raise RuntimeError("%s: %s" % (" ".join(cmd), fig.get("error")))
    return fig


def empty_gds(tmp):
    # An empty library, written by KLayout itself: its baseline memory.
    path = os.path.join(tmp, "empty.gds")
    script = os.path.join(tmp, "empty.py")
    with open(script, "w") as f:
        f.write("import pya\nly = pya.Layout()\nly.create_cell('EMPTY')\nly.write(%r)\n" % path)
    subprocess.run(["klayout", "-b", "-r", script], check=True, capture_output=True)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("what", choices=["load", "draw"])
    ap.add_argument("file")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--bench")
    ap.add_argument("--size", default="1920x1080")
    a = ap.parse_args()
    kl = os.path.join(here, "load_bench.py" if a.what == "load" else "draw_bench.py")
    bench = a.bench or os.path.join(root, "build", "bench", "layout_bench" if a.what == "load" else "draw_bench")
    ours_cmd = [bench, a.file] + (["--size", a.size] if a.what == "draw" else [])
    theirs_cmd = ["klayout", "-b", "-r", kl, "-rd", "in=" + a.file] + (["-rd", "size=" + a.size] if a.what == "draw" else [])
    key = "load_s" if a.what == "load" else "draw_s"
    ours, theirs = [], []
    with tempfile.TemporaryDirectory() as tmp:
        base = None
        if a.what == "load":
            empty = empty_gds(tmp)
            base = min(run_json(["klayout", "-b", "-r", kl, "-rd", "in=" + empty])["peak_rss_kb"] for _ in range(3))
        for i in range(a.runs):
            o = run_json(ours_cmd)
            t = run_json(theirs_cmd)
            ours.append(o)
            theirs.append(t)
            print(json.dumps({"run": i + 1, "ours_s": o[key], "theirs_s": t[key], "ours_peak_kb": o["peak_rss_kb"],
                              "theirs_peak_kb": t["peak_rss_kb"]}), flush=True)
        own_load_peak = None
        if a.what == "draw":
            lb = os.path.join(os.path.dirname(bench), "layout_bench")
            own_load_peak = min(run_json([lb, a.file])["peak_rss_kb"] for _ in range(2))
    best_o = min(r[key] for r in ours)
    best_t = min(r[key] for r in theirs)
    peak_o = max(r["peak_rss_kb"] for r in ours)
    peak_t = max(r["peak_rss_kb"] for r in theirs)
    res = {"what": a.what, "file": a.file, "runs": a.runs, "ours_best_s": best_o, "theirs_best_s": best_t,
           "time_ratio": round(best_o / best_t, 3) if best_t > 0 else None,
           "ours_peak_mb": round(peak_o / 1024, 1), "theirs_peak_mb": round(peak_t / 1024, 1)}
    if base is not None:
        layout = peak_t - base
        res["theirs_empty_peak_mb"] = round(base / 1024, 1)
        res["theirs_layout_mb"] = round(layout / 1024, 1)
        res["memory_ratio"] = round(peak_o / layout, 3) if layout > 0 else None
        res["ours_mb_per_s"] = round(os.path.getsize(a.file) / 1e6 / best_o, 1)
    if own_load_peak:
        res["ours_load_peak_mb"] = round(own_load_peak / 1024, 1)
        res["draw_over_load"] = round(peak_o / own_load_peak, 3)
    print(json.dumps(res))


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # one JSON line and a non-zero exit on any failure
        print(json.dumps({"ok": False, "error": str(e)}))
        sys.exit(1)
