#!/usr/bin/env python3
"""Random actions on the real Trovix window.

Starts Trovix (the sanitizer build in CI) on an Xvfb display of its own, over
a small tree whose associations, fallback viewer and system editor only
record that they ran, and sends it a seeded stream of clicks, double-clicks,
right-clicks, keys and typed text with xdotool. A run that leaves the window
(Exit, Escape) is started again. After every action the window's thread must
draw again within 2 s where a window of ours covered it. The run fails on any sanitizer report, a
crash or any other exit status than 0, such a hang, or a table that fails
PRAGMA integrity_check; the seed is printed so that the stream can be played
again.

    tests/reliability/monkey.py BUILD/bin/trovix
    TROVIX_MONKEY_SECONDS   how long (default 60)
    TROVIX_MONKEY_SEED      the seed (default: a new one, printed)
"""
import ctypes
import ctypes.util
import os
import random
import select
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HANG_S = 2.0
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
           "SUMMARY: UndefinedBehaviorSanitizer", "AddressSanitizer:DEADLYSIGNAL")


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage),
                ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33


class X:
    """What xdotool cannot do: ask a window to close, and time how soon its
    thread draws again."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.POINTER(XEvent)]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        for f in ("XFlush", "XPending", "XConnectionNumber"):
            getattr(self.x, f).argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [
            ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        # A window of Trovix may go between two requests (Exit, a box that
        # closed): an error about it is no fault, and must not end the run.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda display, error: 0)
        self.x.XSetErrorHandler(self._ignore)
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.d)
        atom = lambda name: self.x.XInternAtom(self.d, name, 0)
        self.protocols = atom(b"WM_PROTOCOLS")
        self.delete = atom(b"WM_DELETE_WINDOW")

    def _protocol(self, window, what):
        e = XEvent()
        e.xclient.type = CLIENT_MESSAGE
        e.xclient.window = window
        e.xclient.message_type = self.protocols
        e.xclient.format = 32
        e.xclient.data[0] = what
        e.xclient.data[1] = 0  # CurrentTime
        self.x.XSendEvent(self.d, window, 0, 0, ctypes.byref(e))
        self.x.XFlush(self.d)

    def close(self, window):
        self._protocol(window, self.delete)

    def answer(self, window, limit):
        """Seconds until the window's thread repainted a part of the window
        that a window of ours covered, or None after `limit`: the server
        leaves what we drew there until the window draws it again."""
        self.x.XSync(self.d, 0)
        geometry = [ctypes.c_int() for _ in range(2)]
        child = ctypes.c_ulong()
        if not self.x.XTranslateCoordinates(self.d, window, self.root, 4, 4,
                                            ctypes.byref(geometry[0]),
                                            ctypes.byref(geometry[1]), ctypes.byref(child)):
            return 0.0  # the window is gone: the run's end shows why
        wx, wy = geometry[0].value, geometry[1].value
        cover = self.x.XCreateSimpleWindow(self.d, self.root, wx, wy, 6, 6, 0, 0, MARK)
        self.x.XMapRaised(self.d, cover)
        self.x.XSync(self.d, 0)
        start = time.monotonic()
        while self.pixel(wx + 2, wy + 2) != MARK:  # the server draws our window's ground
            if time.monotonic() - start > limit:
                break
            time.sleep(0.002)
        self.x.XDestroyWindow(self.d, cover)
        self.x.XSync(self.d, 0)
        start = time.monotonic()
        while self.pixel(wx + 2, wy + 2) == MARK:
            if time.monotonic() - start > limit:
                return None
            time.sleep(0.002)
        return time.monotonic() - start

    def pixel(self, px, py):
        image = self.x.XGetImage(self.d, self.root, px, py, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        data = ctypes.cast(image, ctypes.POINTER(XImageHead)).contents.data
        value = int.from_bytes(ctypes.string_at(data, 4), "little") & 0xFFFFFF
        self.x.XFree(data)
        self.x.XFree(image)
        return value


MARK = 0xFF00FF  # a colour the form never shows
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2


class XImageHead(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p)]


def start_xvfb(log):
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[w], stdout=log, stderr=log)
    os.close(w)
    number = b""
    while select.select([r], [], [], 20)[0]:
        c = os.read(r, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(r)
    if not number:
        server.kill()
        raise RuntimeError("Xvfb gave no display")
    return server, ":" + number.decode()


def make_tree(root):
    """Drive C with directories and files of every kind the form opens."""
    c = os.path.join(root, "c")
    log = os.path.join(root, "programs.log")
    recorder = "#!/bin/sh\nprintf '%%s\\n' \"$0 $*\" >> '%s'\n" % log
    for d in ("DATA/SUB1/A", "DATA/SUB1/B", "DATA/SUB2", "DATA/My Files", "DATA/x$(touch M)",
              "DATA/MANY", "WIN/system", "work"):
        os.makedirs(os.path.join(c, d), exist_ok=True)
    for name, text in (("readme.txt", "r"), ("notes.doc", "n"), ("pic.xyz", "p"),
                       ("PROG.EXE", "MZ\x90"), ("SETUP.BAT", "echo"), ("CONFIG.SYS", "x"),
                       ("WIN.INI", "[x]"), ("noext", ""), (".hidden", "h"),
                       ("a;b $(touch M).txt", "h")):
        with open(os.path.join(c, "DATA", name), "w") as f:
            f.write(text)
    for i in range(300):
        open(os.path.join(c, "DATA/MANY", "f%03d.txt" % i), "w").close()
    table = sqlite3.connect(os.path.join(c, "DATA", "T.DB"))
    table.execute("CREATE TABLE t(seq INTEGER PRIMARY KEY, name TEXT, n INTEGER)")
    table.executemany("INSERT INTO t(name, n) VALUES (?, ?)",
                      [("row %d" % i, i) for i in range(50)])
    table.commit()
    table.close()
    for program in ("WIN/rec", "WIN/trovix.exe", "WIN/system/sysedit.exe"):
        path = os.path.join(c, program)
        with open(path, "w") as f:
            f.write(recorder)
        os.chmod(path, 0o755)
    with open(os.path.join(c, "WIN/win.ini"), "w") as f:
        f.write("[Extensions]\ntxt=rec ^.txt\ndoc=rec /v ^.doc\nini=rec ^.ini\n")
    config = os.path.join(root, "host.ini")
    with open(config, "w") as f:
        f.write("[Drives]\nC=%s\nH=%s\nAutoMount=0\n[Aliases]\nOstrel=%s\n[Windows]\n"
                "Directory=%s\n" % (c, os.path.join(root, "home"), os.path.join(root, "tables"),
                                     os.path.join(c, "WIN")))
    os.makedirs(os.path.join(root, "home"), exist_ok=True)
    return config, log, os.path.join(c, "work")


def run(cmd, env):
    return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, timeout=30)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    trovix = os.path.abspath(sys.argv[1])
    seconds = float(os.environ.get("TROVIX_MONKEY_SECONDS", "60"))
    seed = int(os.environ.get("TROVIX_MONKEY_SEED") or random.SystemRandom().randrange(1 << 31))
    print("monkey: seed %d (TROVIX_MONKEY_SEED), %.0f s" % (seed, seconds), flush=True)
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="trovix-monkey-")
    failures = []
    history = []
    server = None
    try:
        config, programs, work = make_tree(root)
        server, display = start_xvfb(open(os.path.join(root, "xvfb.log"), "w"))
        x = X(display)
        env = {"HOME": os.path.join(root, "home"), "PATH": "/usr/bin:/bin",
               "XDG_DATA_HOME": os.path.join(root, "home/data"),
               "XDG_CONFIG_HOME": os.path.join(root, "home/config"),
               "XDG_RUNTIME_DIR": root, "DISPLAY": display}
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        tool = {"PATH": "/usr/bin:/bin", "DISPLAY": display}
        typed = ["*.txt", "*.*", "?", "*.", "..", "C:\\DATA\\SUB1", "C:\\", "\\", "a/b",
                 "*" * 300, "x" * 40, "f1*", "~", "%s/c/DATA" % root, "\u00e9t\u00e9"]
        keys = ["Tab", "shift+Tab", "Down", "Up", "Page_Down", "Page_Up", "Home", "End",
                "Return", "F5", "BackSpace", "alt+Up", "alt+o", "m", "s", "f", "d", "Menu"]
        actions = sessions = closed = 0
        worst = 0.0
        deadline = time.monotonic() + seconds
        history = []
        while time.monotonic() < deadline and not failures:
            sessions += 1
            err_path = os.path.join(root, "trovix-%d.err" % sessions)
            with open(err_path, "w") as err:
                proc = subprocess.Popen([trovix, "--config", config, "--start", "C:\\DATA"],
                                        env=env, cwd=work,
                                        stdout=subprocess.DEVNULL, stderr=err)
            found = run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                         str(proc.pid), "--name", "^Trovix$"], tool).stdout.split()
            if not found:
                failures.append("session %d: no window" % sessions)
                proc.kill()
            else:
                main_window = int(found[0])
                geometry = run(["xdotool", "getwindowgeometry", "--shell", str(main_window)],
                               tool).stdout
                size = dict(line.split("=") for line in geometry.split())
                w, h = int(size.get("WIDTH", 569)), int(size.get("HEIGHT", 330))
            while found and proc.poll() is None and time.monotonic() < deadline:
                # Boxes and table windows the last action opened are closed as
                # a user would close them.
                for other in run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(proc.pid), "--name", "."], tool).stdout.split():
                    if int(other) != main_window:
                        x.close(int(other))
                        closed += 1
                roll = rng.random()
                at = "%d %d" % (rng.randrange(w), rng.randrange(h))
                if roll < 0.30:
                    act = "mousemove --window %d %s click 1" % (main_window, at)
                elif roll < 0.55:
                    act = "mousemove --window %d %s click --repeat 2 --delay 60 1" % (
                        main_window, at)
                elif roll < 0.60:
                    act = "mousemove --window %d %s click 3" % (main_window, at)
                elif roll < 0.85:
                    act = "key %s" % rng.choice(keys)
                elif roll < 0.99:
                    act = "type %s" % rng.choice(typed)
                else:
                    act = "key %s" % rng.choice(["Escape", "alt+x"])
                history = (history + [act])[-20:]
                words = act.split(" ", 1)
                if words[0] == "type":
                    cmd = ["xdotool", "windowfocus", str(main_window), "type", "--delay", "2",
                           words[1]]
                elif words[0] == "key":
                    cmd = ["xdotool", "windowfocus", str(main_window), "key", words[1]]
                else:
                    cmd = ["xdotool"] + act.split()
                run(cmd, tool)
                actions += 1
                if proc.poll() is not None:
                    break
                answer = x.answer(main_window, HANG_S)
                if answer is None and proc.poll() is None:
                    failures.append("session %d: the window's thread did not answer within "
                                    "%.0f s after: %s" % (sessions, HANG_S, act))
                    break
                worst = max(worst, answer or 0)
            hung = bool(failures)
            if proc.poll() is None and not hung:
                x.close(main_window)  # the end of the run: the window is closed
            elif hung:
                proc.kill()  # what it was stuck in is the failure already named
            try:
                status = proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                proc.kill()
                status = proc.wait()
                failures.append("session %d: did not end after its window closed" % sessions)
            if hung:
                continue
            with open(err_path, errors="replace") as f:
                text = f.read()
            if any(r in text for r in REPORTS):
                failures.append("session %d: a sanitizer report:\n%s" % (sessions, text[-6000:]))
            elif status != 0:
                failures.append("session %d: exit status %d\n%s" % (sessions, status,
                                                                    text[-3000:]))
            for table in ("DIRS.DB", "files.db"):
                path = os.path.join(root, "tables", table)
                if os.path.exists(path):
                    db = sqlite3.connect(path)
                    answer = db.execute("PRAGMA integrity_check").fetchone()[0]
                    db.close()
                    if answer != "ok":
                        failures.append("%s: %s" % (table, answer))
        launched = sum(1 for _ in open(programs)) if os.path.exists(programs) else 0
        print("monkey: %d actions in %d sessions, %d windows closed, %d programs recorded; "
              "slowest answer %.0f ms" % (actions, sessions, closed, launched, worst * 1000))
        if os.path.exists(os.path.join(root, "c/DATA/M")) or os.path.exists(
                os.path.join(work, "M")):
            failures.append("a name ran as a command")
    finally:
        if server:
            server.terminate()
            server.wait()
    if failures:
        print("monkey: FAILED with seed %d (TROVIX_MONKEY_SEED=%d to replay)" % (seed, seed))
        for f in failures:
            print("  " + f)
        print("  last actions: " + " | ".join(history))
        print("  files: " + root)
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("monkey: sanitizer reports 0, crashes 0, hangs 0, unsound tables 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
