#!/usr/bin/python3
"""Memory given back by Close: the viewer's resident size over cycles of load, draw and close.

Starts the viewer under a virtual display (Xvfb) with its remote-control server, then runs
CYCLES cycles over TCP: load the file (command 0x27, no Load Selection dialog), let the canvas
draw it, close it (command 0x1b). The resident size (VmRSS of /proc/PID/status) is read once
the viewer is idle: at start, after each load and draw, and after each close. With --open-3d
every cycle also opens the 3D view of the document (Ctrl+3 and Enter on the 3D Settings
dialog, through the X server's test extension) before the close, which closes it too.

    memcycle.py FILE [--cycles 10] [--open-3d] [--viewer PATH]

The viewer is the Release build's (build-release, else build-rel, else build) unless PATH is
given; it runs with a HOME of its own (no settings of the user are read or written).
Prints one JSON line: the sizes in kB, the growth from the first close to the last and the
spread of the closes, both in % of the first close; "ok" and "error". Exits with 1 on error.
"""
import argparse
import ctypes
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
from xml.sax.saxutils import escape

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)

LOAD_QUIET = 0x27
CLOSE_VIEW = 0x1B
GET_STRUCTURES = 0x20
GET_MENU_BAR = 0x1A
EXIT = 0x26


class BenchError(Exception):
    pass


def default_viewer():
    for build in ("build-release", "build-rel", "build"):
        path = os.path.join(root, build, "app", "qvredit")
        if os.path.exists(path):
            return path
    return os.path.join(root, "build-release", "app", "qvredit")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    # The server picks a free display and writes its number to the pipe.
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        raise BenchError("Xvfb did not start")
    return proc, ":" + number


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise BenchError("no %s for process %d" % (field, pid))


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])   # utime + stime of every thread


def wait_idle(proc, quiet=1.0, timeout=600):
    """Until the viewer has used no processor time (beyond a tick) for `quiet` seconds."""
    end = time.monotonic() + timeout
    last = cpu_ticks(proc.pid)
    still_since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.1)
        if proc.poll() is not None:
            raise BenchError("the viewer ended with code %d" % proc.returncode)
        now = cpu_ticks(proc.pid)
        if now - last > 1:
            still_since = time.monotonic()
        last = now
        if time.monotonic() - still_since >= quiet:
            return
    raise BenchError("the viewer did not become idle within %d s" % timeout)


class Client:
    def __init__(self, port, timeout=600):
        end = time.monotonic() + 60
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > end:
                    raise BenchError("no remote-control server on port %d" % port)
                time.sleep(0.2)
        self.sock.settimeout(timeout)

    def send(self, code, text=None):
        data = bytes([code])
        if text is not None:
            body = text.encode("utf-8")
            data += struct.pack("<i", len(body)) + body
        self.sock.sendall(data)

    def read(self, n):
        out = b""
        while len(out) < n:
            part = self.sock.recv(n - len(out))
            if not part:
                raise BenchError("the viewer closed the connection")
            out += part
        return out

    def read_text(self):
        (n,) = struct.unpack("<i", self.read(4))
        return self.read(n).decode("utf-8", "replace")

    def sync(self):
        # A command with an answer: the viewer has finished every earlier command of ours.
        self.send(GET_MENU_BAR)
        self.read(1)

    def close(self):
        self.sock.close()


def named(path):
    return "<tns:ViewSetup><GDSFileName>%s</GDSFileName></tns:ViewSetup>" % escape(path)


class Keys:
    """Key presses through the X server's test extension, to the window under the pointer."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xt = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise BenchError("cannot open display %s" % display)

    def point_at(self, x, y):
        # Focus follows the pointer (no window manager): keys go to the window under it.
        self.x.XSetInputFocus(self.dpy, 1, 1, 0)   # PointerRoot, RevertToPointerRoot, CurrentTime
        self.xt.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XFlush(self.dpy)

    def press(self, *names):
        codes = [self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(n.encode())) for n in names]
        for c in codes:
            self.xt.XTestFakeKeyEvent(self.dpy, c, True, 0)
        for c in reversed(codes):
            self.xt.XTestFakeKeyEvent(self.dpy, c, False, 0)
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def top_windows(display):
    """(name, centre x, centre y) of every named top-level window."""
    out = subprocess.run(["xwininfo", "-root", "-children", "-display", display], capture_output=True,
                         text=True).stdout
    windows = []
    for line in out.splitlines():
        # 0x20004d "QVREdit": ("qvredit" "Qvredit")  1280x960+160+120  +160+120
        head, quote, rest = line.partition(' "')
        name, quote, rest = rest.partition('": ')
        if not quote:
            continue
        size, x, y = rest.split()[-2].split("+")[:3]
        w, h = size.split("x")
        windows.append((name, int(x) + int(w) // 2, int(y) + int(h) // 2))
    return windows


def wait_window(display, proc, match, timeout=60):
    """The centre of the first top-level window whose name matches."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for name, x, y in top_windows(display):
            if match(name):
                return x, y
        if proc.poll() is not None:
            raise BenchError("the viewer ended with code %d" % proc.returncode)
        time.sleep(0.1)
    raise BenchError("no window of the viewer appeared within %d s" % timeout)


def open_3d(keys, display, proc):
    keys.point_at(*wait_window(display, proc, lambda n: n == "QVREdit"))
    keys.press("Control_L", "3")
    keys.point_at(*wait_window(display, proc, lambda n: n == "3D Settings"))
    time.sleep(0.3)
    keys.press("Return")
    # The view's window: "file:structure:3D".
    wait_window(display, proc, lambda n: n.endswith(":3D"))


def run(a, result):
    viewer = os.path.abspath(a.viewer or default_viewer())
    path = os.path.abspath(a.file)
    if not os.path.isfile(viewer):
        raise BenchError("no viewer at %s" % viewer)
    if not os.path.isfile(path):
        raise BenchError("no file %s" % path)
    result["viewer"] = viewer
    home = tempfile.mkdtemp(prefix="memcycle-")
    xvfb = proc = client = keys = None
    try:
        xvfb, display = start_xvfb()
        port = free_port()
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        proc = subprocess.Popen([viewer, "-svr", str(port)], cwd=home, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        client = Client(port)
        client.sync()
        wait_idle(proc)
        result["start_kb"] = status_kb(proc.pid, "VmRSS")
        if a.open_3d:
            keys = Keys(display)
        for _ in range(a.cycles):
            client.send(LOAD_QUIET, path)
            if not client.read_text():
                raise BenchError("the viewer did not load %s" % path)
            wait_idle(proc)   # the drawing
            if keys:
                open_3d(keys, display, proc)
                wait_idle(proc)   # the scene
            result["open_kb"].append(status_kb(proc.pid, "VmRSS"))
            client.send(CLOSE_VIEW, named(path))
            # Answered after the close (one command at a time per client): nothing once it is gone.
            client.send(GET_STRUCTURES, named(path))
            if client.read_text():
                raise BenchError("the viewer did not close %s" % path)
            wait_idle(proc)
            result["closed_kb"].append(status_kb(proc.pid, "VmRSS"))
        closed = result["closed_kb"]
        first = closed[0]
        result["growth_pct"] = round(100.0 * (closed[-1] - first) / first, 1)
        result["spread_pct"] = round(100.0 * (max(closed) - min(closed)) / first, 1)
        result["ok"] = True
        client.send(EXIT)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            pass
    finally:
        if keys:
            keys.close()
        if client:
            client.close()
        if proc and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("file")
    p.add_argument("--cycles", type=int, default=10)
    p.add_argument("--open-3d", action="store_true")
    p.add_argument("--viewer")
    a = p.parse_args()
    result = {"file": a.file, "cycles": a.cycles, "open_3d": a.open_3d, "start_kb": None, "open_kb": [], "closed_kb": [], "growth_pct": None, "spread_pct": None, "ok": False, "error": None}
    code = 0
    try:
        if a.cycles < 1:
            raise BenchError("--cycles must be at least 1")
        run(a, result)
    except (BenchError, OSError, ValueError) as e:
        result["ok"] = False
        result["error"] = str(e)
        code = 1
    print(json.dumps(result), flush=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
