#!/usr/bin/env python3
"""The game in a real X window, driven by real X input events, checked by its trace.

  window_test.py --hotdog build/bin/hotdog --assets build/assets      (under xvfb-run)

Starts a small window manager (openbox: minimising needs one), then the window with
--trace and --record on a settings folder of its own, and drives it with xdotool:
a resize to three quarters, Escape on the title (the exit dialog) answered "NO" with a
click, a tap on the play button, a tap on level 1, the drag of the flour bag that
finishes the batter station's first step (the game time must not run ahead of real
time: frames are paced), a minimise (the game pauses and stops making frames) and a
restore (it resumes), the focus taken by another window while the game's stays in
sight (it pauses and makes no frames), and a close. The terminal must stay quiet. Then the
recording is replayed headless from the settings it started with, and the two traces
must be the same, line for line.

Before all that, --help must answer with the usage, and a run without a display must
stop at once with status 2, pointing to --headless.

Every wait is on the trace's contents, with a timeout; taps that may come before the
game takes them are repeated until the trace shows them taken.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

DESIGN_W, DESIGN_H = 1136, 640
TIMEOUT = 30  # seconds for any one thing to show in the trace
TOOLS = ("xdotool", "openbox", "wmctrl", "xmessage")


class Failure(Exception):
    pass


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


class Window:
    """The game's process, its window and its trace."""

    def __init__(self, hotdog, assets, work):
        self.trace_path = os.path.join(work, "window.jsonl")
        self.record = os.path.join(work, "session.script")
        self.data = os.path.join(work, "data")
        os.makedirs(self.data)
        # Not a first visit to the level selection: it shows its strip at once, without the
        # demonstration. The replay must start from this too.
        with open(os.path.join(self.data, "settings.json"), "w") as f:
            f.write('{\n  "isScrollfirst": {"type": "bool", "value": true}\n}\n')
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        self.out = open(os.path.join(work, "window.out"), "w+")
        self.proc = subprocess.Popen([hotdog, "--assets", assets, "--data", self.data, "--trace", self.trace_path,
                                      "--record", self.record], env=env, stdout=self.out, stderr=subprocess.STDOUT)
        self.wid = None

    def events(self):
        try:
            with open(self.trace_path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        # The last line may be half written.
        return [json.loads(l) for l in lines if l.endswith("}")]

    def find(self, ev, since=0, **fields):
        for i, e in enumerate(self.events()):
            if i >= since and e["ev"] == ev and all(e.get(k) == v for k, v in fields.items()):
                return i, e
        return None

    def wait_for(self, ev, since=0, then=None, every=0.5, **fields):
        """Waits until the trace has the event; `then` (an action) is repeated meanwhile."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure(f"the game ended (status {self.proc.returncode}) while waiting for {ev} {fields}")
            found = self.find(ev, since, **fields)
            if found:
                return found
            if then:
                then()
            time.sleep(every)
        raise Failure(f"no {ev} {fields} in the trace after {TIMEOUT} s")

    def open(self):
        self.wait_for("scene", name="MainScreen")
        self.wid = xdo("search", "--sync", "--onlyvisible", "--name", "^Hot Dog Kitchen$").split()[0]

    def size(self):
        geometry = dict(l.split("=") for l in xdo("getwindowgeometry", "--shell", self.wid).split())
        return int(geometry["WIDTH"]), int(geometry["HEIGHT"])

    def at(self, x, y):
        """The window pixel showing a design point (origin bottom left)."""
        w, h = self.size()
        return round(x * w / DESIGN_W), round((DESIGN_H - y) * h / DESIGN_H)

    def tap(self, x, y):
        px, py = self.at(x, y)
        xdo("mousemove", "--window", self.wid, px, py, "click", 1)

    def drag(self, start, end, steps=12):
        sx, sy = self.at(*start)
        ex, ey = self.at(*end)
        args = ["mousemove", "--window", self.wid, sx, sy, "mousedown", 1]
        for k in range(1, steps + 1):
            args += ["mousemove", "--window", self.wid, sx + (ex - sx) * k // steps, sy + (ey - sy) * k // steps,
                     "sleep", 0.03]
        xdo(*args, "mouseup", 1)


def play(win):
    win.open()
    # Game time at a moment seen in real time: the frames are paced, so the game may fall
    # behind real time on a busy machine but never run ahead of it.
    started, start_t = time.monotonic(), 3.1

    # Resize first: every click below goes through the new size.
    xdo("windowsize", "--sync", win.wid, 852, 480)
    if win.size() != (852, 480):
        raise Failure(f"the window is {win.size()} after the resize, not 852 x 480")

    # Escape on the title asks whether to leave; "NO" (the left button) keeps the game.
    xdo("windowactivate", "--sync", win.wid)
    xdo("key", "--window", win.wid, "Escape")
    win.wait_for("host", method="showNativeAlert")
    mark = len(win.events())
    win.tap(458, 237)

    # The play button answers once it has risen (10.7 s in); then the loading screen.
    i, _ = win.wait_for("effect", since=mark, then=lambda: win.tap(514, 213), file="tap sound.mp3")
    win.wait_for("scene", since=i, name="LoadingScreen")
    i, _ = win.wait_for("scene", since=i, name="LevelScreen")
    # Level 1 (clicks are the simulated ad's while it shows).
    i, _ = win.wait_for("scene", since=i, then=lambda: win.tap(582, 382), name="JScreen1")

    # The flour bag has slid in when its particle burst comes; the drag that brings it
    # onto the bowl finishes the step: the flour pours.
    i, _ = win.wait_for("label", since=i, text="Add Flour")
    i, _ = win.wait_for("particle", since=i, file="New_Event_Complete.plist", x=807.0)
    _, poured = win.wait_for("particle", since=i, then=lambda: win.drag((807, 400), (430, 400)), every=2,
                             file="flour.plist")
    real = time.monotonic() - started
    if poured["t"] - start_t > real + 1.5:
        raise Failure(f"{poured['t'] - start_t:.1f} s of game time passed in {real:.1f} s: frames are not paced")

    # Minimised, the game pauses and makes no frames; restored, it resumes.
    mark = len(win.events())
    xdo("windowminimize", "--sync", win.wid)
    i, pause = win.wait_for("engine", since=mark, what="pause")
    time.sleep(1)  # real time passing while nothing is shown
    subprocess.run(["wmctrl", "-i", "-a", win.wid], check=True)
    _, resume = win.wait_for("engine", since=i, what="resume")
    if resume["t"] - pause["t"] > 0.5:
        raise Failure(f"frames ran while minimised: paused at {pause['t']}, resumed at {resume['t']}")

    # Another window takes the focus and the game's stays in sight: the game pauses, and
    # paused it has nothing new to show, so it makes no frames until it has the focus again.
    other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "elsewhere"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        other_wid = xdo("search", "--sync", "--onlyvisible", "--classname", "^xmessage$").split()[0]
        # The restore above need not have given the game the focus: it must have it to lose it.
        xdo("windowactivate", "--sync", win.wid)
        xdo("windowfocus", "--sync", win.wid)
        mark = len(win.events())
        xdo("windowactivate", "--sync", other_wid)
        xdo("windowfocus", "--sync", other_wid)
        i, pause = win.wait_for("engine", since=mark, what="pause")
        time.sleep(1)  # real time passing with the paused game in sight
        xdo("windowactivate", "--sync", win.wid)
        _, resume = win.wait_for("engine", since=i, what="resume")
    finally:
        other.kill()
        other.wait()
    if resume["t"] - pause["t"] > 0.5:
        raise Failure(f"frames ran while paused behind another window: paused at {pause['t']}, "
                      f"resumed at {resume['t']}")

    subprocess.run(["wmctrl", "-i", "-c", win.wid], check=True)
    try:
        status = win.proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the window did not close")
    win.out.seek(0)
    said = win.out.read()
    if status != 0:
        raise Failure(f"the window exited with status {status}:\n{said}")
    if said:
        raise Failure(f"a normal window run printed:\n{said}")
    with open(win.record) as f:
        if "host alertDidDismiss alert-1 -2\n" not in f.read():
            raise Failure("the click on NO did not reach the game")


def replay(win, hotdog, assets, work):
    data = os.path.join(work, "replay-data")
    shutil.copytree(win.record + ".data", data)
    trace = os.path.join(work, "replay.jsonl")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    run = subprocess.run([hotdog, "--headless", "--script", win.record, "--data", data, "--trace", trace,
                          "--assets", assets, "--no-gl"], env=env, capture_output=True, text=True)
    if run.returncode != 0:
        raise Failure(f"the replay failed ({run.returncode}):\n{run.stderr}")
    with open(win.trace_path) as a, open(trace) as b:
        window, headless = a.read().splitlines(), b.read().splitlines()
    for n, (w, h) in enumerate(zip(window, headless), 1):
        if w != h:
            raise Failure(f"the replay differs from the window at line {n}:\n  window: {w}\n  replay: {h}")
    if len(window) != len(headless):
        raise Failure(f"the window wrote {len(window)} events, the replay {len(headless)}")


def check_command_line(hotdog):
    """--help answers at once; without a display the window refuses to start unseen."""
    run = subprocess.run([hotdog, "--help"], capture_output=True, text=True, timeout=TIMEOUT)
    if run.returncode != 0 or not run.stdout.startswith("usage: hotdog"):
        raise Failure(f"--help gave status {run.returncode}:\n{run.stdout}{run.stderr}")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    run = subprocess.run([hotdog], env=env, capture_output=True, text=True, timeout=TIMEOUT)
    if run.returncode != 2 or "--headless" not in run.stderr or run.stdout:
        raise Failure(f"without a display the window gave status {run.returncode}:\n{run.stdout}{run.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hotdog", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--keep", help="folder to keep the traces and the recording in")
    args = parser.parse_args()
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing or not os.environ.get("DISPLAY"):
        print(f"window test: needs an X display and {', '.join(missing or TOOLS)} (tools/setup.sh)")
        return 1
    try:
        check_command_line(args.hotdog)
    except Failure as e:
        print(f"window test: {e}")
        return 1
    work = args.keep or tempfile.mkdtemp(prefix="hdk-window-")
    os.makedirs(work, exist_ok=True)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = None
    try:
        deadline = time.monotonic() + TIMEOUT
        while subprocess.run(["wmctrl", "-m"], capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise Failure("the window manager did not start")
            time.sleep(0.1)
        win = Window(args.hotdog, args.assets, work)
        play(win)
        replay(win, args.hotdog, args.assets, work)
    except (Failure, subprocess.CalledProcessError) as e:
        print(f"window test: {e}")
        if win:
            print(f"window test: traces and recording in {work}")
        return 1
    finally:
        if win and win.proc.poll() is None:
            win.proc.kill()
            win.proc.wait()
        wm.terminate()
        wm.wait()
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("window test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
